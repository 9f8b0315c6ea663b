/*
 * Checks that SYS_INIT takes the date format and the MSHOW slot texts from the settings and
 * recomputes both when called again, and that data_file joins MDATAPATH and a name with exactly
 * one slash, even when the path is the root.
 */
#include "store/settings.h"

#include <gtest/gtest.h>

namespace tavlex::store {
namespace {

TEST(SysInit, DateFormatAndSlotTableFromTheSettings) {
  ProgramState st;
  st.settings.MSYSTDATE = "GE";
  st.settings.MSYSTTIME = "24";
  SYS_INIT(st);
  EXPECT_EQ(st.date_format, util::DateFormat::German);
  EXPECT_EQ(st.MSHOW[156], "13:00   ");

  // An administrator switches to the 12-hour clock and an unknown date code.
  st.settings.MSYSTDATE = "XX";
  st.settings.MSYSTTIME = "12";
  SYS_INIT(st);
  EXPECT_EQ(st.date_format, util::DateFormat::American);
  // The same slot reads "13:00   " on the 24-hour clock, padded to eight characters, and "01:00
  // PM" on the 12-hour clock.
  EXPECT_EQ(st.MSHOW[156], "01:00 PM");
}

TEST(ProgramState, DataFileJoinsWithASlash) {
  ProgramState st;
  st.MDATAPATH = "/srv/inout";
  EXPECT_EQ(st.data_file("USER.DB"), "/srv/inout/USER.DB");
  st.MDATAPATH = "/";
  EXPECT_EQ(st.data_file("USER.DB"), "/USER.DB");
}

}  // namespace
}  // namespace tavlex::store
