#pragma once
// What a large piece of work freed (a recording's pictures, a movie's
// decoders) stays in the allocator's free lists, of the main thread and of
// each thread that held it, and so in the program's memory, until it is
// handed back to the system. Each function hands it back a moment later, once
// the threads that let go of their part in their own time have done so.
class QObject;

namespace PZMemoryGiveBack {

// A moment from now.
void soon();
// A moment after `object` is destroyed.
void after(QObject* object);

}  // namespace PZMemoryGiveBack
