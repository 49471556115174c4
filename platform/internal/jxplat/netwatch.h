// A test's hold on the sockets (implemented in net/).
#pragma once

#include <cstdint>
#include <functional>

namespace jxplat {

// While set, fn runs on the sending thread after each send() that wrote all its bytes, before send()
// returns: a test holds a sender there so that another thread (the answer's reader) goes first. An
// empty function removes it.
void SetSendObserver(std::function<void()> fn);
// While set, fn runs on the receiving thread after each recv() that read bytes, before recv() returns:
// a test holds a reader there, its bytes taken from the socket but not yet handled.
void SetReceiveObserver(std::function<void()> fn);

// True when no socket holds bytes that nobody has read and no reader is still on bytes it read: a
// reader counts as busy from a recv() that read bytes until it waits on that socket again (select or
// recv), shuts it down or closes it. The harness moves the manual clock only while this holds, so an
// answer on its way is never taken for a silence.
bool IsNetQuiet();
// Grows with every send and every recv that moved bytes: equal before and after a look at the
// sockets, and nothing moved while it looked.
uint64_t NetActivity();

} // namespace jxplat
