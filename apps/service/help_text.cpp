/*
 * Joins a fixed table of German lines, each switch followed by its indented description, into the
 * help text, to which ProgramHelpText adds one more pair.
 */
#include "apps/service/help_text.h"

#include <array>

namespace kalvex {

namespace {

// 13 pairs make the 26. A surplus string does not compile, but a missing one leaves a null pointer
// at the end that the loop would append, so change the size together with the lines.
constexpr std::array<const char*, 26> kHelpLines = {
    "/HELP, /?",
    "  Zeigt diese Hilfe an",
    "/INSTALL",
    "  Installiert den Dienst",
    "/UNINSTALL",
    "  Deinstalliert den Dienst",
    "/START",
    "  Startet den Dienst",
    "/STOP",
    "  Hält den Dienst an",
    "/NOSTART",
    "  Nicht nachfragen, ob der Dienst gestartet werden soll",
    "/SILENT",
    "  Keine Dialoge",
    "/SERVICENAME:name",
    "  Name des Dienstes",
    "/DISPLAYNAME:name",
    "  Anzeigename des Dienstes",
    "/USERNAME:domain\\user",
    "  Benutzerkonto in Domäne\\Konto-Schreibweise für den Dienst",
    "/PASSWORD:pwd",
    "  Passwort für das verwendete Benutzerkonto",
    "/LOGFILE:filename",
    "  Name für eine optionale Logdatei",
    "/DEBUG",
    "  Start in eine Warteschleife von 15 Sekunden, um einen Debugger verbinden zu können",
};

}  // namespace

std::string GetCommandLineHelp() {
  std::string text;
  for (const char* line : kHelpLines) {
    if (!text.empty()) text += "\r\n";
    text += line;
  }
  return text;
}

std::string ProgramHelpText() {
  return GetCommandLineHelp() + "\r\n" + "/NOICON" + "\r\n" + "  Kein Icon oder Benutzeroberfläche";
}

}  // namespace kalvex
