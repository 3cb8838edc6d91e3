/*
 * Compares pages from htmlPage with expected HTML, once as a whole and otherwise by searching for
 * fragments. The constants hold the fixed parts of the page, and page() puts a title and the
 * bulletin blocks between them, so a change to the head or the style sheet has to be made here
 * too. The last test calls htmlEscaped directly.
 */
#include "view/bulletin_html.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/html_text.h"

namespace kestramo {
namespace {

using namespace std::string_literals;

const std::string kHead =
    "<!DOCTYPE html>\n"
    "<html lang=\"en\">\n"
    "<head>\n"
    "<meta charset=\"utf-8\">\n"
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";

const std::string kStyle =
    "<style>\n"
    "body{margin:0;padding:16px;background:#202020}\n"
    "pre{box-sizing:content-box;width:80ch;margin:0 0 16px;padding:0;background:#000;"
    "color:#aaaaaa;font-family:\"DejaVu Sans Mono\",\"Liberation Mono\",Consolas,monospace;"
    "font-size:16px;line-height:1.25;white-space:pre;overflow:hidden}\n"
    ".f0{color:#000000}\n.f1{color:#0000aa}\n.f2{color:#00aa00}\n.f3{color:#00aaaa}\n"
    ".f4{color:#aa0000}\n.f5{color:#aa00aa}\n.f6{color:#aa5500}\n.f7{color:#aaaaaa}\n"
    ".f8{color:#555555}\n.f9{color:#5555ff}\n.f10{color:#55ff55}\n.f11{color:#55ffff}\n"
    ".f12{color:#ff5555}\n.f13{color:#ff55ff}\n.f14{color:#ffff55}\n.f15{color:#ffffff}\n"
    ".b1{background:#0000aa}\n.b2{background:#00aa00}\n.b3{background:#00aaaa}\n"
    ".b4{background:#aa0000}\n.b5{background:#aa00aa}\n.b6{background:#aa5500}\n"
    ".b7{background:#aaaaaa}\n"
    "</style>\n"
    "</head>\n"
    "<body>\n";

const std::string kTail = "</body>\n</html>\n";

// Both arguments go in as they are, so they must already be escaped HTML in UTF-8.
std::string page(const std::string& title, const std::string& blocks) {
  return kHead + "<title>" + title + "</title>\n" + kStyle + blocks + kTail;
}

// In the first bulletin |15 is followed by the text 3, and |17 sets background 1 while foreground
// 12 stays, hence the classes f12 b1. In the second, byte 255 becomes a no-break space and the
// ampersand an entity.
TEST(BulletinHtmlTest, WholePageByteForByte) {
  const std::vector<std::string> bulletins = {
      "\r\n   |14Door Usage\r\n|9Star |8(|153|8) |12\xfe\xfe|17\xc4\r\n",
      "|7second & last\xff\x01",
  };
  const std::string expected =
      page("Door Usage Star (3) ■■─",
           "<pre>\n"
           "\n"
           "<span class=\"f7\">   </span><span class=\"f14\">Door Usage</span>\n"
           "<span class=\"f9\">Star </span><span class=\"f8\">(</span><span class=\"f15\">3</span>"
           "<span class=\"f8\">) </span><span class=\"f12\">■■</span>"
           "<span class=\"f12 b1\">─</span>\n"
           "</pre>\n"
           "<pre>\n"
           "<span class=\"f7\">second &amp; last\u00a0☺</span>\n"
           "</pre>\n");
  EXPECT_EQ(htmlPage(bulletins), expected);
}

TEST(BulletinHtmlTest, HostileTextStaysText) {
  const std::vector<std::string> bulletins = {
      "|9<script>alert(\"x\")</script> & 'q' |8(|15None|8)\r\n"};
  const std::string html = htmlPage(bulletins);
  EXPECT_EQ(html.find("<script"), std::string::npos);
  // The blank at the end belongs to this run because |8 comes after it. The title has no runs, so
  // its check takes the blank off and puts it back in front of (None).
  const std::string escaped =
      "&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt; &amp; &#39;q&#39; ";
  EXPECT_NE(html.find("<title>" + escaped.substr(0, escaped.size() - 1) + " (None)</title>"),
            std::string::npos)
      << html;
  EXPECT_NE(html.find("<span class=\"f9\">" + escaped + "</span>"), std::string::npos) << html;
}

TEST(BulletinHtmlTest, TitleIsTheHeadsTwoLines) {
  struct Case {
    std::vector<std::string> bulletins;
    std::string title;
  };
  // The s suffix keeps the NUL in the first case, where a plain literal would end the string. That
  // row then holds nothing but blanks and is skipped, while the two blanks inside the title stay.
  const Case cases[] = {
      {{"\r\n  \x00\xff \r\n|14 |9 Title  text |12\r\n  next \r\nnot\r\n"s}, "Title  text next"},
      {{"    Door Execution Time Statistics for\r\n       Night Owl Board\r\n"},
       "Door Execution Time Statistics for Night Owl Board"},
      // An empty line ends the head; so does the end of its bulletin.
      {{"Title\r\n\r\nnot the head\r\n"}, "Title"},
      {{"|14\r\n", "   \r\n  Second\r\n", "Third\r\n"}, "Second"},
      {{"", "  \r\n"}, "Bulletins"},
      {{"\x01 \x1b"}, "☺ ←"},
  };
  for (const Case& c : cases) {
    const std::string html = htmlPage(c.bulletins);
    EXPECT_NE(html.find("<title>" + c.title + "</title>"), std::string::npos) << html;
  }
}

// An ampersand is escaped whatever follows it, so text must pass through once, not twice.
TEST(BulletinHtmlTest, Escaping) {
  EXPECT_EQ(htmlEscaped("a<b>c&d\"e'f"), "a&lt;b&gt;c&amp;d&quot;e&#39;f");
  EXPECT_EQ(htmlEscaped("&amp;"), "&amp;amp;");
  EXPECT_EQ(htmlEscaped("plain ─"), "plain ─");
}

}  // namespace
}  // namespace kestramo
