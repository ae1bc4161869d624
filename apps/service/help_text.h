// The command-line help of Selfdesk and the texts of its help window.
#pragma once

#include <string>

namespace kalvex {

// The switches the service host knows, one line each with its description
// indented by two blanks below it, joined by CR LF, without a line break at
// the end. INTERACTIVE is not listed.
std::string GetCommandLineHelp();

// What HELP and "?" show: the host's help plus the "/NOICON" lines.
std::string ProgramHelpText();

// The help window: caption, the label above the text, its minimum size.
inline constexpr char kHelpWindowCaption[] = "Kommandozeilen-Optionen";
inline constexpr char kHelpWindowLabel[] =
    "Die folgenden Kommandozeilenoptionen werden von dieser Anwendung akzeptiert:";
inline constexpr int kHelpWindowMinWidth = 500;
inline constexpr int kHelpWindowMinHeight = 400;

}  // namespace kalvex
