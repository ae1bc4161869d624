// The message queue of the calling program, as the evaluations see it.
//
// The evaluations run on a program's GUI thread and let its event loop run
// now and then, so that the window stays responsive during a long run. The
// engine links no GUI library: a program installs its own event processing
// here (Runwatch: Qt's), and until one is installed running the queue does
// nothing. Installed once at start-up, called from the evaluating thread.
#pragma once

#include <functional>

namespace kalvex {

using MessageQueueHook = std::function<void()>;

// Installs the hook (an empty function removes it); answers the previous one.
MessageQueueHook SetMessageQueueHook(MessageQueueHook hook);

// Lets the program's message queue run once; nothing while no hook is set.
void RunMessageQueue();

}  // namespace kalvex
