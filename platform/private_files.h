// The files and folders the programs make for their databases and settings
// give no access to others: files 0660, folders 2770. The setgid bit of a
// folder hands its group to everything made inside, so once the service's
// installation has given the data folder to the service user, the databases
// made later (and SQLite's "-wal" and "-shm" files, which take the database
// file's mode) belong to that group: users who run the desktop programs on
// the same embedded data join it. Whatever exists already keeps its mode.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

namespace kalvex {

inline constexpr std::filesystem::perms kPrivateFileMode = std::filesystem::perms(0660);
inline constexpr std::filesystem::perms kPrivateFolderMode = std::filesystem::perms(02770);

// Creates the folder and its missing parents, each one made here with
// kPrivateFolderMode. Errors in ec, as std::filesystem::create_directories.
void CreatePrivateFolders(const std::filesystem::path& folder, std::error_code& ec);
// The same, throwing std::filesystem::filesystem_error.
void CreatePrivateFolders(const std::filesystem::path& folder);

// Creates the file empty with kPrivateFileMode when it does not exist;
// answers whether it made it. A failure is left to the caller's open.
bool CreatePrivateFile(const std::string& path);

}  // namespace kalvex
