// A test hook of the message queues (implemented in kernel/): the process ends at a point inside a
// change, with the queue's lock held, as a process killed there would.
#pragma once

namespace jxplat {

enum class QueueDeathPoint
{
    None,
    WriterAfterTail, // the record and the ring's end are written, the count is not
    ReaderAfterHead, // the ring's start has moved past the record, the count is not
};

void SetQueueDeathPoint(QueueDeathPoint point);

} // namespace jxplat
