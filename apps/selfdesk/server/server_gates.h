// The system-flag gates of the remote functions. Other programs block parts
// of the self-service with the flags row in the system database; each gate
// waits for a refresh of the flags (re-read when the row changed) begun
// after it came and answers its flag. The refresh is one reader for the
// process (common/data/bounded_read.h) that runs under SysFlagsLock
// (server_tools.h) on a thread of its own; a gate waits for it at most
// kSysReadBound and then answers with the flags read last, so a stuck
// backend or a locked flags table never holds a module's lane, and a block
// set while the server answers still takes effect on the next call. A lost
// connection met by the read starts the reconnect (the kept-failure hook,
// ess_server.h); while it is known lost the gates read nothing. Take a gate
// after the module's lock, never before.
//
//   GetBlockESSLogin    "login", "login_SWT", "tagid_SWT"    Res 12
//   GetBlockWebLogin    "login" of a web client              Res 15
//   GetBlockESSJournal  "journal", "bdemitjour"              Res 13
//   GetBlockESSRoster   "EinsatzSolo", "ZeitSolo"            Res 13
#pragma once

namespace kalvex::selfdesk {

bool GetBlockESSLogin();
bool GetBlockWebLogin();
bool GetBlockESSJournal();
bool GetBlockESSRoster();

// Whether the gates' read is under way now (for tests).
bool FlagsReadBusy();

}  // namespace kalvex::selfdesk
