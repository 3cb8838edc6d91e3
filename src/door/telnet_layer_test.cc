#include "door/telnet_layer.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "checks_door.h"
#include "test_support.h"

namespace kestramo {
namespace {

// Bytes written as telnet's command names, so a case reads as the protocol.
std::string bytes(std::initializer_list<int> values) {
  std::string out;
  for (const int value : values) out += static_cast<char>(value);
  return out;
}

constexpr int kIac = 255, kDont = 254, kDo = 253, kWont = 252, kWill = 251, kSb = 250, kSe = 240,
              kNop = 241, kEcho = 1, kSga = 3, kTtype = 24, kNaws = 31;

struct Received {
  std::string data;
  std::string replies;
};

// What a fresh layer makes of raw at once, checked against every split of
// raw into two reads.
Received received(std::string_view raw) {
  Received whole;
  TelnetLayer().receive(raw, whole.data, whole.replies);
  for (std::size_t cut = 1; cut < raw.size(); ++cut) {
    TelnetLayer layer;
    Received split;
    layer.receive(raw.substr(0, cut), split.data, split.replies);
    layer.receive(raw.substr(cut), split.data, split.replies);
    EXPECT_EQ(split.data, whole.data) << "cut after byte " << cut;
    EXPECT_EQ(split.replies, whole.replies) << "cut after byte " << cut;
  }
  return whole;
}

TEST(TelnetLayerTest, TheOpeningOffersEchoAndAsksForNoGoAhead) {
  EXPECT_EQ(TelnetLayer::opening(),
            bytes({kIac, kWill, kEcho, kIac, kWill, kSga, kIac, kDo, kSga}));
}

TEST(TelnetLayerTest, CommandsAreTakenOutAndOnlyChangesAreAnswered) {
  struct Case {
    std::string raw;
    std::string data;
    std::string replies;
  };
  const Case cases[] = {
      // The client's answers to the opening: taken, never answered.
      {bytes({kIac, kDo, kEcho, kIac, kDo, kSga, kIac, kWill, kSga}) + "q", "q", ""},
      // Offers and requests the door refuses, each once for each asking.
      {bytes({kIac, kWill, kTtype, kIac, kWill, kNaws, kIac, kDo, kNaws, kIac, kWill, kEcho}), "",
       bytes({kIac, kDont, kTtype, kIac, kDont, kNaws, kIac, kWont, kNaws, kIac, kDont, kEcho})},
      // Refusals of what the door never has are acknowledgements.
      {bytes({kIac, kDont, kNaws, kIac, kWont, kTtype}), "", ""},
      // Turned off after agreeing: the change answered, then asked again.
      {bytes({kIac, kDo, kEcho, kIac, kDont, kEcho, kIac, kDont, kEcho, kIac, kDo, kEcho, kIac, kDo,
              kEcho}),
       "", bytes({kIac, kWont, kEcho, kIac, kWill, kEcho})},
      {bytes({kIac, kWont, kSga, kIac, kWill, kSga, kIac, kWont, kSga}), "",
       bytes({kIac, kDo, kSga, kIac, kDont, kSga})},
      // A refusal of what the door asked ends it without an answer.
      {bytes({kIac, kDont, kSga, kIac, kWont, kSga}), "", ""},
      // Byte 255 doubled, CR NUL, CR LF, other commands and subnegotiations.
      {bytes({'a', kIac, kIac, 'b', '\r', 0, 'c', '\r', '\n', kIac, kNop, 'd', 0}),
       "a\xff"
       "b\rc\r\nd" +
           std::string(1, '\0'),
       ""},
      {bytes({'x', kIac, kSb, kNaws, 0, 80, kIac, kIac, 0, 24, kIac, kSe, 'y'}), "xy", ""},
      {bytes({kIac, kSb, kTtype, 0, 'a', kIac, kDo, kNaws, 'z'}), "z", bytes({kIac, kWont, kNaws})},
      {bytes({'\r', kIac, kIac, 0}) + "\r", "\r\xff" + std::string(1, '\0') + "\r", ""},
  };
  for (const Case& c : cases) {
    const Received got = received(c.raw);
    EXPECT_EQ(got.data, c.data) << testing::PrintToString(c.raw);
    EXPECT_EQ(got.replies, c.replies) << testing::PrintToString(c.raw);
  }
}

TEST(TelnetLayerTest, AnEndlessSubnegotiationEndsAtItsCap) {
  TelnetLayer layer;
  std::string data;
  std::string replies;
  layer.receive(bytes({kIac, kSb, kTtype}), data, replies);
  layer.receive(std::string(1023, 'z'), data, replies);
  EXPECT_EQ(data, "");
  layer.receive("zkey", data, replies);
  EXPECT_EQ(data, "key");
}

TEST(TelnetLayerTest, SentBytesDoubleIacAndGiveEveryLoneCrItsNul) {
  struct Case {
    std::string bytes;
    std::string sent;
  };
  const Case cases[] = {
      {"plain\r\n", "plain\r\n"},
      {"\xff"
       "a\xff\xff",
       "\xff\xff"
       "a\xff\xff\xff\xff"},
      {"\r\rx\r", std::string("\r\0\r\0x\r\0", 7)},
      {"\n\r\n\r", std::string("\n\r\n\r\0", 5)},
  };
  for (const Case& c : cases) {
    TelnetLayer layer;
    const std::string sent = layer.send(c.bytes);
    EXPECT_EQ(sent, c.sent) << testing::PrintToString(c.bytes);
    // The client reads back what the door meant.
    std::string data;
    std::string replies;
    TelnetLayer().receive(sent, data, replies);
    EXPECT_EQ(data, c.bytes);
  }
}

TEST(TelnetLayerTest, FuzzSeedsAndFindingsKeepTheProperty) {
  std::size_t seeds = 0;
  for (const auto& input : test_support::fuzzInputs("door_input", seeds)) {
    EXPECT_EQ(fuzz::checkDoorInput(input.bytes), "") << input.path;
  }
  EXPECT_GT(seeds, 0u);
}

}  // namespace
}  // namespace kestramo
