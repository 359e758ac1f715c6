// The receipt job the server benchmarks run: FISCALOPEN, sales, one payment and FISCALCLOSE,
// lines commands in all (at least 3). Header-only.
#pragma once

#include <string>

namespace vok::bench {

inline std::string receiptJob(int lines) {
  std::string xml = "<ECR>\n  <CMD><FISCALOPEN/></CMD>\n";
  for (int i = 0; i < lines - 3; ++i) {
    xml += "  <CMD><SALE><DESCRIPTION>ARTICOLO " + std::to_string(i) +
           "</DESCRIPTION><AMOUNT>10</AMOUNT><DEPARTMENT>1</DEPARTMENT></SALE></CMD>\n";
  }
  xml += "  <CMD><PAYMENT><AMOUNT></AMOUNT><DESCRIPTION>Contati</DESCRIPTION></PAYMENT></CMD>\n";
  xml += "  <CMD><FISCALCLOSE/></CMD>\n</ECR>\n";
  return xml;
}

}  // namespace vok::bench
