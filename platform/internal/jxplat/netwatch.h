// A test's hold on the sockets (implemented in net/).
#pragma once

#include <functional>

namespace jxplat {

// While set, fn runs on the sending thread after each send() that wrote all its bytes, before send()
// returns: a test holds a sender there so that another thread (the answer's reader) goes first. An
// empty function removes it.
void SetSendObserver(std::function<void()> fn);

} // namespace jxplat
