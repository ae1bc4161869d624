#include "engine/message_queue.h"

#include <utility>

namespace kalvex {

namespace {

MessageQueueHook& Hook() {
  static MessageQueueHook hook;
  return hook;
}

}  // namespace

MessageQueueHook SetMessageQueueHook(MessageQueueHook hook) { return std::exchange(Hook(), std::move(hook)); }

void RunMessageQueue() {
  // A copy, so that a hook that replaces itself while it runs stays alive.
  const MessageQueueHook hook = Hook();
  if (hook) hook();
}

}  // namespace kalvex
