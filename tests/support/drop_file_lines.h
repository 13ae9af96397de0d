// The BBS drop files a test hands the door, line by line (a test writes them
// with CR LF line ends), for the process tests and the benchmarks alike.
#pragma once

#include <string>
#include <vector>

namespace pollwick::test_support {

// The 52-line DOOR.SYS of a caller; port_line is line 1 (e.g. "COM1:").
inline std::vector<std::string> DoorSysLines(const std::string& port_line, const std::string& name,
                                             const std::string& location, bool ansi, int minutes = 60) {
  std::vector<std::string> lines{
      port_line,                     // 1 port
      "38400",                       // 2 connection speed
      "8",                           // 3 data bits
      "1",                           // 4 node
      "38400",                       // 5 locked speed
      "Y",                           // 6 screen display
      "N",                           // 7 printer
      "Y",                           // 8 page bell
      "Y",                           // 9 caller alarm
      name,                          // 10 caller's name
      location,                      // 11 calling from
      "555-0100",                    // 12 home phone
      "555-0101",                    // 13 data phone
      "SECRET",                      // 14 password
      "30",                          // 15 security level
      "12",                          // 16 total calls
      "12-20-1998",                  // 17 last call
      std::to_string(minutes * 60),  // 18 seconds left
      std::to_string(minutes),       // 19 minutes left
      ansi ? "GR" : "NG",            // 20 graphics
      "23",                          // 21 page length
      "N",                           // 22 expert mode
      "1,2,3",                       // 23 conferences
      "1",                           // 24 current conference
      "12-31-1999",                  // 25 expiration
      "7",                           // 26 user record
      "Y",                           // 27 default protocol
      "0",                           // 28 uploads
      "0",                           // 29 downloads
      "0",                           // 30 kilobytes today
      "9999",                        // 31 kilobyte limit
      "01-01-1970",                  // 32 birthday
      "C:\\BBS\\",                   // 33 main directory
      "C:\\BBS\\",                   // 34 general directory
      "Sysop",                       // 35 sysop's name
      "",                            // 36 alias
      "00:00",                       // 37 event time
      "N",                           // 38 error-correcting connection
      "N",                           // 39 ANSI in NG mode
      "Y",                           // 40 record locking
      "7",                           // 41 default colour
      "0",                           // 42 time credits
      "12-20-1998",                  // 43 last new-files scan
      "12:00",                       // 44 time of this call
      "11:00",                       // 45 time of last call
      "32767",                       // 46 files a day
      "0",                           // 47 files today
      "0",                           // 48 kilobytes up
      "0",                           // 49 kilobytes down
      "",                            // 50 comment
      "0",                           // 51 doors opened
      "0",                           // 52 messages left
  };
  return lines;
}

// The DORINFO of a caller: 12 lines, port line 4 without its colon.
inline std::vector<std::string> DorInfoLines(const std::string& first_name, const std::string& last_name,
                                             const std::string& location, bool ansi, int minutes = 60,
                                             const std::string& port_line = "COM1") {
  return {
      "POLLWICK TEST BBS",      // 1 system name
      "SAM",                    // 2 sysop's first name
      "SYSOP",                  // 3 sysop's last name
      port_line,                // 4 port
      "38400 BAUD,N,8,1",       // 5 speed
      "0",                      // 6 network
      first_name,               // 7 caller's first name
      last_name,                // 8 caller's last name
      location,                 // 9 calling from
      ansi ? "1" : "0",         // 10 graphics
      "30",                     // 11 security level
      std::to_string(minutes),  // 12 minutes left
  };
}

// The 32-line CHAIN.TXT of a caller; port_line is line 21 (the port number).
inline std::vector<std::string> ChainTxtLines(const std::string& name, bool ansi, int seconds_left = 3600,
                                              const std::string& port_line = "1") {
  std::vector<std::string> lines{
      "7",                           // 1 user number
      "JQP",                         // 2 alias
      name,                          // 3 real name
      "",                            // 4 call sign
      "30",                          // 5 age
      "F",                           // 6 sex
      "0.00",                        // 7 gold
      "12/20/98",                    // 8 last call
      "80",                          // 9 columns
      "25",                          // 10 rows
      "30",                          // 11 security level
      "0",                           // 12 co-sysop
      "0",                           // 13 sysop
      ansi ? "1" : "0",              // 14 ANSI
      "1",                           // 15 remote
      std::to_string(seconds_left),  // 16 seconds left
      "C:\\BBS\\GFILES\\",           // 17 text files
      "C:\\BBS\\DATA\\",             // 18 data files
      "LOG.TXT",                     // 19 log file
      "38400",                       // 20 speed
      port_line,                     // 21 port
      "POLLWICK TEST BBS",           // 22 system name
      "SAM SYSOP",                   // 23 sysop
      "0",                           // 24 logon time
      "0",                           // 25 seconds used
      "0",                           // 26 kilobytes uploaded
      "0",                           // 27 files uploaded
      "0",                           // 28 kilobytes downloaded
      "0",                           // 29 files downloaded
      "8N1",                         // 30 framing
      "38400",                       // 31 computer speed
      "1",                           // 32 node
  };
  return lines;
}

}  // namespace pollwick::test_support
