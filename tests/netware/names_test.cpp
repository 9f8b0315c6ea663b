/*
 * Tests the NetWare name lookups against a scripted transport. N_WHOAMI returns a connection's
 * login name and N_FULLNAME its IDENTIFICATION property. Both go through a Shell that detects the
 * network on first use, initialises once and keeps the last error code. The tests check argument
 * rules, length limits, request bytes, error codes, the calls made without a shell, N_READY's
 * one-time arming, and the operating-system account and default transports.
 */
#include "netware/names.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "netware/ready.h"
#include "netware/transports.h"

namespace tavlex::netware {
namespace {

class NamesTest : public ::testing::Test {
 protected:
  // Connection 4 is our own and has both names; GUEST on 9 has only a login name.
  NamesTest() {
    net.set_own_connection(4);
    net.add_user(4, "JSMITH", "John Smith");
    net.add_user(9, "GUEST");  // no IDENTIFICATION property
  }
  ScriptedTransport net;
  Shell shell{net};
};

TEST_F(NamesTest, ConnectionArgumentRules) {
  struct Case {
    const char* what;
    std::optional<Arg> arg;
    const char* whoami;
    const char* fullname;
  };
  // Only no argument means our own connection for both calls. A number names a connection, and a
  // text argument counts as our own for N_WHOAMI but as connection 0 for N_FULLNAME.
  const Case cases[] = {
      {"no argument: own connection", std::nullopt, "JSMITH", "John Smith"},
      {"0: own for whoami, connection 0 for fullname", Arg{0L}, "JSMITH", ""},
      {"another connection", Arg{9L}, "GUEST", ""},
      {"a connection nobody is logged in on", Arg{12L}, "", ""},
      {"a text: own for whoami, connection 0 for fullname", Arg{std::string("4")}, "JSMITH", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(N_WHOAMI(shell, c.arg), c.whoami);
    EXPECT_EQ(N_FULLNAME(shell, c.arg), c.fullname);
  }
}

TEST_F(NamesTest, LoginNameIsCutAt47Characters) {
  const std::string n47(47, 'A'), n48(48, 'B');
  net.add_user(20, n47);
  net.add_user(21, n48);  // the whole 48-byte field used, no terminator
  EXPECT_EQ(N_WHOAMI(shell, Arg{20L}), n47);
  // The login field holds 48 bytes but the result keeps at most 47 characters, even when no
  // terminator is present.
  EXPECT_EQ(N_WHOAMI(shell, Arg{21L}), n48.substr(0, 47));
}

TEST_F(NamesTest, RequestsCarryTheirFieldsAtTheirOffsets) {
  net.add_user(4, "JSMITH", "John Smith");
  ASSERT_EQ(N_FULLNAME(shell), "John Smith");
  // Exactly two requests: connection information, then reading the property.
  ASSERT_EQ(net.e3_requests().size(), 2u);

  const auto& a = net.e3_requests()[0];  // connection information
  ASSERT_EQ(a.size(), 4u);
  EXPECT_EQ(a, (std::vector<std::uint8_t>{2, 0, 0x16, 4}));

  const auto& b = net.e3_requests()[1];  // read property value
  ASSERT_GE(b.size(), 72u);
  // The first two bytes are a low-byte-first length of 70, which counts the bytes after
  // themselves: 2 + 70 = 72.
  EXPECT_EQ(b[0] | b[1] << 8, 70);
  EXPECT_EQ(b[2], 0x3D);
  EXPECT_EQ(b[3], 0x00);  // object type 0001h, high byte first
  EXPECT_EQ(b[4], 0x01);
  EXPECT_EQ(b[5], 48);
  EXPECT_EQ(std::string(b.begin() + 6, b.begin() + 12), "JSMITH");
  // The 48-byte name field runs from byte 6 to byte 53 and is zero-filled after the name.
  for (int i = 12; i < 54; ++i) EXPECT_EQ(b[i], 0) << "name field byte " << i;
  EXPECT_EQ(b[54], 1);
  EXPECT_EQ(b[55], 15);
  EXPECT_EQ(std::string(b.begin() + 56, b.begin() + 70), "IDENTIFICATION");
  EXPECT_EQ(b[70], 0);
  EXPECT_EQ(b[71], 0);
}

TEST_F(NamesTest, FailedRequestsGiveEmptyNamesAndKeepTheLastError) {
  net.fail(0xE33D);
  // A failed request gives an empty name and stores 0xE3FF as the last error.
  EXPECT_EQ(N_FULLNAME(shell), "");
  EXPECT_EQ(shell.last_error(), 0xE3FF);
  EXPECT_EQ(N_WHOAMI(shell), "JSMITH");
  // Each call clears the last error first, so the successful N_WHOAMI reads 0.
  EXPECT_EQ(shell.last_error(), 0) << "reset on entry";

  net.fail(0xE316);
  EXPECT_EQ(N_WHOAMI(shell), "");
}

TEST_F(NamesTest, MissingPropertyIsAFailureWithoutCarry) {
  // The bindery answers "no such property" in AL with the carry clear: the
  // top bit of the completion code alone makes the request fail.
  EXPECT_EQ(N_FULLNAME(shell, Arg{9L}), "");
  EXPECT_EQ(shell.last_error(), 0xE3FB);
}

TEST_F(NamesTest, InitialisationRunsOnceAndFixesThePreferredServer) {
  // Three rounds of both calls must still cause exactly one initialisation.
  for (int i = 0; i < 3; ++i) {
    N_WHOAMI(shell);
    N_FULLNAME(shell);
  }
  EXPECT_EQ(shell.state(), Shell::kPresent);
  EXPECT_EQ(net.count(0xC602), 1);
  EXPECT_EQ(net.count(0xBB00), 1);
  EXPECT_EQ(net.count(0xF002), 1) << "no preferred server: the default one is asked for";
  EXPECT_EQ(net.count(0xF000), 1);
  EXPECT_EQ(net.preferred_server(), 1);
  EXPECT_EQ(net.lock_mode(), 1) << "extended lock mode";
  EXPECT_EQ(shell.own_connection(), 4);
  EXPECT_TRUE(shell.transfer_buffer_allocated());
}

TEST(NoShell, NamesAreEmptyAndNothingIsAskedAfterDetection) {
  ScriptedTransport net;
  net.add_user(1, "JSMITH", "John Smith");
  net.set_present(false);
  Shell shell(net);
  EXPECT_EQ(N_WHOAMI(shell), "");
  EXPECT_EQ(N_FULLNAME(shell), "");
  EXPECT_EQ(shell.state(), Shell::kNoShell);
  // After detection finds no shell, only these three calls were made, and later lookups ask
  // nothing.
  EXPECT_EQ(net.calls(), (std::vector<std::uint16_t>{0xC601, 0xC602, 0xDC00}));

  NoShellTransport none;
  Shell dos(none);
  EXPECT_FALSE(N_READY(dos));
  EXPECT_EQ(N_WHOAMI(dos), "");
}

TEST(Ready, ArmsOnceAndReportsTheShell) {
  ScriptedTransport net;
  net.add_user(1, "JSMITH");
  Shell shell(net);
  // The record prefix is upper-cased; a later call leaves it unchanged.
  EXPECT_TRUE(N_READY(shell, std::string("ab")));
  EXPECT_EQ(shell.record_prefix(), "AB");
  EXPECT_TRUE(N_READY(shell, std::string("x")));
  EXPECT_EQ(shell.record_prefix(), "AB") << "a second call arms nothing new";
  EXPECT_EQ(N__READY(shell, ""), Shell::kPresent);
  EXPECT_EQ(net.count(0xC602), 1);
  EXPECT_EQ(net.count(0xDE00 | 0), 1) << "broadcast mode asked once";

  ScriptedTransport net2;
  Shell shell2(net2);
  EXPECT_TRUE(N_READY(shell2, std::string("x")));
  // A one-character prefix is padded with a blank to two characters.
  EXPECT_EQ(shell2.record_prefix(), "X ");
}

TEST(OsAccount, AnswersFromTheRunningAccount) {
  const passwd* pw = ::getpwuid(::getuid());
  ASSERT_NE(pw, nullptr);
  OsAccountTransport os;
  Shell shell(os);
  EXPECT_TRUE(N_READY(shell));
  // The login comes from the password entry, cut to 47 characters.
  EXPECT_EQ(N_WHOAMI(shell), std::string(pw->pw_name).substr(0, 47));
  const std::string gecos = pw->pw_gecos ? pw->pw_gecos : "";
  // The full name is the GECOS text up to its first comma.
  EXPECT_EQ(N_FULLNAME(shell), gecos.substr(0, gecos.find(',')));
}

TEST(DefaultTransport, NetworkNoneSelectsNoShell) {
  const char* old = std::getenv("TAVLEX_NETWORK");
  const std::string saved = old ? old : "";
  ::setenv("TAVLEX_NETWORK", "none", 1);
  auto none = default_transport();
  Shell a(*none);
  EXPECT_FALSE(N_READY(a));
  ::unsetenv("TAVLEX_NETWORK");
  auto os = default_transport();
  Shell b(*os);
  EXPECT_TRUE(N_READY(b));
  if (old) ::setenv("TAVLEX_NETWORK", saved.c_str(), 1);
}

}  // namespace
}  // namespace tavlex::netware
