// The message dialogs of the desktop programs: an error with OK, a question
// with Ja and Nein, and an error that closes by itself after n seconds.
//
// Every box is also written as a trace line ("Meldung: " and the text, its
// CR breaks as line breaks), so a program's messages can be read from its
// trace. A hook answers the boxes
// instead of a user (tests, or a program without a display): with a hook
// installed no dialog is shown at all.
//
// Texts use CR (or CR LF) line breaks as the programs write them.
#pragma once

#include <functional>
#include <string>

namespace kalvex::desktop {

enum class MessageKind { Error, Confirmation };
enum class MessageAnswer { Ok, Yes, No };

struct MessageRequest {
  MessageKind kind = MessageKind::Error;
  std::string text;
  int timeoutSeconds = 0;  // > 0: the box closes by itself (answer Ok)
};

using MessageBoxHook = std::function<MessageAnswer(const MessageRequest& request)>;

// Replaces the hook; answers the previous one. An empty hook shows dialogs.
MessageBoxHook SetMessageBoxHook(MessageBoxHook hook);

// Error icon, OK.
void ShowErrorMessage(const std::string& text);
// Error icon, OK; closes by itself after seconds.
void ShowTimedErrorMessage(const std::string& text, int seconds);
// Question icon, Ja and Nein; true for Ja.
bool AskYesNo(const std::string& text);

// Routes the connection's messages (the closing message of a failed connect,
// ShowConnectError) into error boxes.
void InstallConnectMessageBoxes();

}  // namespace kalvex::desktop
