/*
 * Compares the exact bytes of escaped strings, of both layouts and of numbers, then lets Python's
 * JSON parser read a whole document back as an independent judge. Each document gets a writer of
 * its own, since finish ends a writer's work.
 */
#include "text/json_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>

#include "test_support.h"

namespace kestramo {
namespace {

using test_support::quoted;

using namespace std::string_view_literals;

TEST(JsonStringTest, Escapes) {
  // The row that begins with a zero byte is an sv literal; as a plain literal it would end at that
  // zero and test the empty string.
  const struct {
    std::string_view text;
    std::string_view json;
  } cases[] = {
      {"", R"("")"},
      {"Star Merchant", R"("Star Merchant")"},
      {R"(say "hi")", R"("say \"hi\"")"},
      {R"(C:\DOORS\)", R"("C:\\DOORS\\")"},
      {"\0\x01\x1f"sv, R"("\u0000\u0001\u001f")"},
      {"tab\there\r\n", R"("tab\u0009here\u000d\u000a")"},
      {"\x1b[1m", R"("\u001b[1m")"},
      {" ~\x7f", "\" ~\x7f\""},  // printable ASCII and DEL need no escape
      {"Çé░", "\"Çé░\""},        // UTF-8 passes as it is
  };
  for (const auto& c : cases) EXPECT_EQ(jsonString(c.text), c.json) << quoted(c.text);
}

TEST(JsonWriterTest, LayoutIndentedAndInline) {
  JsonWriter json;
  json.beginObject();
  json.key("version").integer(1);
  json.key("days").number(3.5F);
  // Opened indented, yet expected as [] on the key's own line because it has no elements.
  json.key("empty").beginArray();
  json.endArray();
  json.key("hours").beginArray(JsonWriter::Layout::kInline);
  json.integer(0);
  json.integer(12);
  json.endArray();
  json.key("doors").beginArray();
  json.beginObject(JsonWriter::Layout::kInline);
  // Byte 0x82 is é in code page 437, so the expected text holds its UTF-8 form.
  json.key("name").boardText("Caf\x82");
  json.key("tags").beginArray();  // inside an inline object: inline too
  json.boolean(true);
  json.null();
  json.endArray();
  json.endObject();
  // A second element, empty: it must bring the comma after the first, a line of its own and a bare
  // {}.
  json.beginObject();
  json.endObject();
  json.endArray();
  json.endObject();
  EXPECT_EQ(json.finish(),
            "{\n"
            "  \"version\": 1,\n"
            "  \"days\": 3.5,\n"
            "  \"empty\": [],\n"
            "  \"hours\": [0, 12],\n"
            "  \"doors\": [\n"
            "    {\"name\": \"Café\", \"tags\": [true, null]},\n"
            "    {}\n"
            "  ]\n"
            "}\n");
}

TEST(JsonWriterTest, Numbers) {
  // 1.0000001 is the next single above 1, so a digit fewer would read back as 1. 16777216 is 2^24
  // and must come out as plain digits, without an exponent.
  const struct {
    float value;
    std::string_view json;
  } decimals[] = {
      {7, "7"}, {3.5F, "3.5"}, {1.0000001F, "1.0000001"}, {16777216, "16777216"}, {0, "0"},
  };
  for (const auto& c : decimals) {
    JsonWriter json;
    json.number(c.value);
    EXPECT_EQ(json.finish(), std::string(c.json) + "\n") << c.value;
  }
  const std::int64_t integers[] = {0, -1, std::numeric_limits<std::int64_t>::min(),
                                   std::numeric_limits<std::int64_t>::max()};
  for (const std::int64_t value : integers) {
    JsonWriter json;
    json.integer(value);
    EXPECT_EQ(json.finish(), std::to_string(value) + "\n");
  }
}

#ifndef _WIN32
// Python's own parser reads the document back, and its own code page 437
// codec says what each of the 256 bytes must have become.
TEST(JsonWriterTest, ReadBackByPython) {
  // Tried first because popen starts a shell and succeeds even without python3; the missing
  // program would then show up as a failed check.
  if (std::system("python3 -c 'import json' >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "skipped: python3 is not installed";
  }
  JsonWriter json;
  json.beginObject();
  json.key("bytes").beginArray();
  // The string is built from a count and a character, so that byte 0 gives a text of length one.
  for (int byte = 0; byte < 256; ++byte) json.boardText(std::string(1, static_cast<char>(byte)));
  json.endArray();
  // The length is given because the literal starts with a zero byte. Byte 0xff must read back as
  // the no-break space, \xa0, and 0x7f as itself.
  json.key("all").boardText(std::string("\0\"\\\x7f\xff", 5));
  json.key("nested").beginArray(JsonWriter::Layout::kInline);
  json.beginObject();
  json.key("a").integer(-5);
  json.key("b").number(0.25F);
  json.endObject();
  json.beginArray();
  json.endArray();
  json.endArray();
  json.endObject();
  const std::string document = json.finish();

  // The shell gets the script in single quotes, so the Python text uses double quotes only.
  // list(d) checks the order of the keys, which the lookups by name would not notice.
  static constexpr char kCheck[] = R"(python3 -c '
import json, sys
d = json.loads(sys.stdin.buffer.read().decode("utf-8"))
want = [bytes([b]).decode("cp437") for b in range(256)]
bad = [b for b in range(256) if d["bytes"][b] != want[b]]
ok = (not bad and d["all"] == "\0\"\\\x7f\xa0" and d["nested"] == [{"a": -5, "b": 0.25}, []]
      and list(d) == ["bytes", "all", "nested"])
print("bytes read back wrongly:", bad, file=sys.stderr) if not ok else None
sys.exit(0 if ok else 1)
')";
  FILE* python = ::popen(kCheck, "w");
  ASSERT_NE(python, nullptr);
  std::fwrite(document.data(), 1, document.size(), python);
  // pclose closes the pipe, which ends the script's read of standard input, and waits for its
  // exit; 0 means that every comparison held.
  EXPECT_EQ(::pclose(python), 0) << document;
}
#endif

}  // namespace
}  // namespace kestramo
