// Text commands that drive a running stand-in, for a person at the kivo-service program (one per line
// on its standard input) and for tests:
//   say <to> <from> <text>         a buddy message
//   group <number> <from> <text>   a group message to the members that are logged in
//   notice <to> <text>             a system message from 10000
//   presence <account> online|away|invisible|offline
//   offline <account>              forced offline
//   redirect <account> <a.b.c.d> <port>
//   reset <account> | close <account> | verify <account>
//   users                          who is logged in
//   help
#pragma once

#include <kivo/KivoService.h>

#include <string>

namespace kivo {

// The answer to one command line ("ok", or what went wrong, or the listing asked for).
std::string RunKivoConsoleCommand(CKivoService& service, const std::string& strLine);

} // namespace kivo
