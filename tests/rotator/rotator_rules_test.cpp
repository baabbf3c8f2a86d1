// The rotator's address, its range and the azimuth chosen for a bearing.
#include <gtest/gtest.h>

#include "rotator.h"

namespace qth {
namespace {

struct AddressCase {
  const char* text;
  const char* host;
  int port;
};
const AddressCase kAddresses[] = {
    {"127.0.0.1", "127.0.0.1", 4533},
    {"192.168.1.20:4534", "192.168.1.20", 4534},
    {"[::1]:4533", "::1", 4533},
    {"[fe80::1%eth0]", nullptr, 0},  // a zone is not among an address's characters
    {"[2001:db8::4]", "2001:db8::4", 4533},
    {"[::ffff:127.0.0.1]:65535", "::ffff:127.0.0.1", 65535},
    {"shack-pi.local:1", "shack-pi.local", 1},
    {"localhost", "localhost", 4533},
    {"rotor_2", "rotor_2", 4533},
};

TEST(RotatorAddressTest, ReadsHostsAndPorts) {
  for (const AddressCase& c : kAddresses) {
    SCOPED_TRACE(c.text);
    if (!c.host) {
      EXPECT_THROW(ParseRotatorAddress(c.text, "--rotator"), RotatorUsageError);
      continue;
    }
    RotatorAddress address = ParseRotatorAddress(c.text, "--rotator");
    EXPECT_EQ(address.host, c.host);
    EXPECT_EQ(address.port, c.port);
  }
  EXPECT_EQ(RotatorAddress{}.Text(), "127.0.0.1:4533");
  EXPECT_EQ(ParseRotatorAddress("[::1]", "--rotator").Text(), "[::1]:4533");
}

struct Refusal {
  const char* text;
  const char* message;
};
const Refusal kBadAddresses[] = {
    {"", "--rotator \"\" is no rotator address (HOST[:PORT]): it is empty."},
    {"host:0",
     "--rotator \"host:0\" is no rotator address (HOST[:PORT]): the port must be a "
     "whole number from 1 to 65535."},
    {"host:65536",
     "--rotator \"host:65536\" is no rotator address (HOST[:PORT]): the port "
     "must be a whole number from 1 to 65535."},
    {"host:",
     "--rotator \"host:\" is no rotator address (HOST[:PORT]): the port must be a "
     "whole number from 1 to 65535."},
    {"host:45x",
     "--rotator \"host:45x\" is no rotator address (HOST[:PORT]): the port must be "
     "a whole number from 1 to 65535."},
    {"::1",
     "--rotator \"::1\" is no rotator address (HOST[:PORT]): an IPv6 address goes in "
     "brackets, as in [::1]:4533."},
    {"[::1",
     "--rotator \"[::1\" is no rotator address (HOST[:PORT]): the \"]\" that ends the "
     "IPv6 address is missing."},
    {"[::1]4533",
     "--rotator \"[::1]4533\" is no rotator address (HOST[:PORT]): only \":PORT\" "
     "may follow the IPv6 address in brackets."},
    {"[rotor]",
     "--rotator \"[rotor]\" is no rotator address (HOST[:PORT]): \"rotor\" in "
     "brackets is no IPv6 address."},
    {":4533", "--rotator \":4533\" is no rotator address (HOST[:PORT]): the host is missing."},
    {"my rotor",
     "--rotator \"my rotor\" is no rotator address (HOST[:PORT]): a host name holds "
     "only letters, digits, \"-\", \"_\" and \".\"."},
    {"192.168.1.300",
     "--rotator \"192.168.1.300\" is no rotator address (HOST[:PORT]): "
     "\"192.168.1.300\" is no IPv4 address (four numbers from 0 to 255)."},
    {"10.0.0",
     "--rotator \"10.0.0\" is no rotator address (HOST[:PORT]): \"10.0.0\" is no "
     "IPv4 address (four numbers from 0 to 255)."},
};

TEST(RotatorAddressTest, RefusesMalformedAddressesNamingThem) {
  for (const Refusal& c : kBadAddresses) {
    SCOPED_TRACE(c.text);
    try {
      ParseRotatorAddress(c.text, "--rotator");
      ADD_FAILURE() << "taken";
    } catch (const RotatorUsageError& error) {
      EXPECT_STREQ(error.what(), c.message);
    }
  }
  try {
    ParseRotatorAddress("a:b:c", "QTHGRIDS_ROTATOR");
    ADD_FAILURE() << "taken";
  } catch (const RotatorUsageError& error) {
    EXPECT_STREQ(error.what(),
                 "QTHGRIDS_ROTATOR \"a:b:c\" is no rotator address (HOST[:PORT]): an IPv6 "
                 "address goes in brackets, as in [::1]:4533.");
  }
}

TEST(RotatorRangeTest, ReadsRangesAndRefusesMalformedOnes) {
  struct Case {
    const char* text;
    double min, max;
    const char* text_back;
  };
  const Case good[] = {
      {"0:360", 0, 360, "0:360"}, {"-180:180", -180, 180, "-180:180"},
      {"0:450", 0, 450, "0:450"}, {"+0.5:359.5", 0.5, 359.5, "0.5:359.5"},
      {"0:270", 0, 270, "0:270"},  // under a whole turn: some bearings lie outside
  };
  for (const Case& c : good) {
    SCOPED_TRACE(c.text);
    RotatorRange range = ParseRotatorRange(c.text, "--range");
    EXPECT_EQ(range, (RotatorRange{c.min, c.max}));
    EXPECT_EQ(range.Text(), c.text_back);
  }
  const std::string form = " is no rotator range (MIN:MAX, as 0:450 or -180:180): ";
  const Refusal bad[] = {
      {"0-450", "it is two numbers of degrees parted by one \":\"."},
      {"0:180:360", "it is two numbers of degrees parted by one \":\"."},
      {":360", "\"\" is no number of degrees."},
      {"0:1e3", "\"1e3\" is no number of degrees."},
      {"0: 360", "\" 360\" is no number of degrees."},
      {"0:inf", "\"inf\" is no number of degrees."},
      {"0:99999", "\"99999\" is no number of degrees."},
      {"0:36O", "\"36O\" is no number of degrees."},
      {"360:0", "MIN must be below MAX."},
      {"90:90", "MIN must be below MAX."},
  };
  for (const Refusal& c : bad) {
    SCOPED_TRACE(c.text);
    try {
      ParseRotatorRange(c.text, "--range");
      ADD_FAILURE() << "taken";
    } catch (const RotatorUsageError& error) {
      EXPECT_EQ(error.what(), "--range \"" + std::string(c.text) + "\"" + form + c.message);
    }
  }
}

struct TargetCase {
  int bearing;
  RotatorRange range;
  double current;
  std::optional<double> target;
};
const TargetCase kTargets[] = {
    {289, {0, 360}, 0, 289},
    {0, {0, 360}, 10, 0},  // 0 and 360 both fit: the nearer
    {0, {0, 360}, 350, 360},
    {289, {-180, 180}, 0, -71},  // signed degrees
    {180, {-180, 180}, 100, 180},
    {180, {-180, 180}, -100, -180},
    {46, {0, 450}, 400, 406},  // the overlap, not back through a whole turn
    {46, {0, 450}, 10, 46},
    {45, {0, 450}, 225, 45},  // a tie: the lower
    {80, {0, 450}, 300, 440},
    {100, {0, 450}, 300, 100},   // only one fits
    {289, {-180, 450}, 0, -71},  // Hamlib's dummy rotator
    {289, {-180, 450}, 200, 289},
    {300, {0, 270}, 100, std::nullopt},  // a range under a whole turn
    {-71, {0, 360}, 0, 289},             // bearings taken modulo 360
    {720, {0, 360}, 100, 0},
    {10, {0.5, 359.5}, 0, 10},
    {0, {0.5, 359.5}, 0, std::nullopt},
};

TEST(RotatorTargetTest, PicksTheEquivalentAngleInsideTheRangeNearestTheAntenna) {
  for (const TargetCase& c : kTargets) {
    SCOPED_TRACE(testing::Message()
                 << c.bearing << " on " << c.range.Text() << " from " << c.current);
    EXPECT_EQ(RotatorTarget(c.bearing, c.range, c.current), c.target);
  }
}

}  // namespace
}  // namespace qth
