// The messages and questions of the service host, as the user reads them.
#pragma once

namespace kalvex {

inline constexpr char kAskStopRunningService[] = "Der Dienst läuft. Wollen Sie ihn jetzt anhalten?";
inline constexpr char kServiceDoesNotExist[] = "Der Dienst existiert nicht.";
inline constexpr char kServiceStarted[] = "Der Dienst wurde gestartet.";
inline constexpr char kServiceStopped[] = "Der Dienst wurde angehalten.";
inline constexpr char kAskStartService[] = "Wollen Sie den Dienst jetzt starten?";
// Followed directly by systemctl's text.
inline constexpr char kErrorRunningService[] = "Error running service:";

// Failures the Windows service framework reported in its own words; each is
// followed by ": " and the text of the failed step.
inline constexpr char kInstallFailed[] = "Der Dienst konnte nicht installiert werden";
inline constexpr char kUninstallFailed[] = "Der Dienst konnte nicht deinstalliert werden";
// Why an installation or removal is refused before it changes anything.
inline constexpr char kNeedsAdministrator[] =
    "dazu sind Administratorrechte nötig (als root oder mit sudo aufrufen); es wurde nichts verändert";
inline constexpr char kNeedsSystemd[] = "systemd läuft auf diesem Rechner nicht als Init-System; es wurde nichts verändert";
// After the installation; followed by the folder.
inline constexpr char kServiceReadsSettings[] = "Der Dienst liest seine Einstellungen aus ";
// A removal without a running systemd.
inline constexpr char kNoSystemdToReload[] =
    "systemd läuft nicht: Anhalten und Neuladen der Dienste übersprungen, die Unit-Datei wird entfernt";
// A reload that failed after the unit was removed; followed by its text.
inline constexpr char kReloadFailedAfterRemoval[] =
    "Der Dienst wurde deinstalliert; systemd konnte nicht neu geladen werden: ";
// A stop that systemctl refused while the service still runs.
inline constexpr char kStopFailed[] = "Der Dienst konnte nicht angehalten werden";

}  // namespace kalvex
