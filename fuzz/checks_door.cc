/*
 * Feeds one input to the drop file reader, the telnet layer and the key decoder, and returns the
 * first broken property as text. checkDoorInput takes the first byte as a seed and tries the rest
 * as a drop file, then as telnet traffic, once in a single call and once cut up by pieces(). What
 * the telnet layer yields, not the raw bytes, goes on to the key decoders. Every pass starts with
 * a fresh layer or decoder, so nothing held back from one pass can colour the next.
 */
#include "checks_door.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "checks_support.h"
#include "door/caller_keys.h"
#include "door/drop_file.h"
#include "door/telnet_layer.h"

namespace kestramo::fuzz {

namespace {

// The input's bytes cut into pieces of 1 to 17 bytes, the seed choosing
// each length and whether the decoder's wait ends after it.
struct Piece {
  std::string_view bytes;
  bool waitEnds = false;
};

// The seed alone drives the generator, so an input is cut the same way on every replay. With seed
// 0 the first state is 12345: the length is 1 + 0 % 17 = 1, and 12345 >> 8 is 48, whose low two
// bits are 0, so the wait ends after that byte.
std::vector<Piece> pieces(std::string_view bytes, std::uint8_t seed) {
  std::vector<Piece> out;
  std::uint32_t state = seed;
  while (!bytes.empty()) {
    state = state * 1103515245u + 12345u;
    const std::size_t length = 1 + (state >> 16) % 17;
    out.push_back({bytes.substr(0, length), ((state >> 8) & 3) == 0});
    // On the last piece the length may exceed what is left; substr shortens itself, but
    // remove_prefix past the end is undefined.
    bytes.remove_prefix(std::min(length, bytes.size()));
  }
  return out;
}

bool printable(std::string_view text) {
  for (const char c : text) {
    // Where char is signed, bytes from 0x80 up are negative and fail the first comparison; where
    // it is unsigned, they fail the second.
    if (c < 0x20 || c > 0x7e) return false;
  }
  return true;
}

std::string checkDropFile(std::string_view bytes) {
  for (const char* name : {"DOOR32.SYS", "door.sys", "DORINFO1.DEF", "dorinfo9.def", "CHAIN.TXT"}) {
    CallerDrop drop;
    std::string problem;
    const std::string where = std::string(name) + ": ";
    if (!readDropFile(name, bytes, drop, problem)) {
      // A refusal is a good outcome as long as its message opens with the name exactly as passed,
      // such as "door.sys: ", and stays within 300 bytes.
      if (!startsWith(problem, where) || !printable(problem) || problem.size() > 300) {
        return where + "refused with [" + visible(problem) + "]";
      }
      continue;
    }
    if (!problem.empty()) return where + "read, with a problem set";
    if (drop.rows != 24 && drop.rows != 25) return where + "rows " + std::to_string(drop.rows);
    if (drop.handle < -1 || drop.handle > 2147483647) return where + "handle out of range";
    if (drop.baud < 0 || drop.secondsLeft < 0 || drop.node < 0) return where + "a negative count";
    if (drop.link == CallerDrop::Link::kLocal && (drop.handle != -1 || drop.baud != 0)) {
      return where + "a local caller with a handle or a speed";
    }
    if (drop.link != CallerDrop::Link::kTelnet && drop.handle != -1) {
      return where + "a handle for a link that has none";
    }
  }
  return "";
}

// Whole negotiation commands only: IAC, a verb, an option.
std::string checkReplies(std::string_view replies, std::size_t given) {
  if (replies.size() > given) return "more answers than bytes given";
  // This also keeps the reads of a verb in the loop below inside the text.
  if (replies.size() % 3 != 0) return "answers not in threes: " + visible(replies);
  for (std::size_t at = 0; at < replies.size(); at += 3) {
    const auto iac = static_cast<unsigned char>(replies[at]);
    const auto verb = static_cast<unsigned char>(replies[at + 1]);
    if (iac != 255 || verb < 251 || verb > 254) return "an answer " + visible(replies);
  }
  return "";
}

std::string checkSent(std::string_view sent) {
  for (std::size_t at = 0; at < sent.size(); ++at) {
    const auto byte = static_cast<unsigned char>(sent[at]);
    const char next = at + 1 < sent.size() ? sent[at + 1] : '\x01';
    if (byte == 255) {
      if (static_cast<unsigned char>(next) != 255) return "a lone IAC sent: " + visible(sent);
      // Skips the second half of a pair, so three bytes of 255 are one pair and then a lone IAC.
      ++at;
    } else if (byte == '\r' && next != '\n' && next != '\0') {
      return "a lone CR sent: " + visible(sent);
    }
  }
  return "";
}

std::string checkKeys(const std::vector<CallerKey>& keys, std::size_t given) {
  if (keys.size() > given) return "more keys than bytes";
  for (const CallerKey& key : keys) {
    // Works only while kEnd stays the last enumerator of Name.
    if (key.name > CallerKey::Name::kEnd) return "a key of no name";
    if (key.name == CallerKey::Name::kCharacter && (key.character < 0x20 || key.character > 0x7e)) {
      return "an unprintable character key";
    }
    if (key.name != CallerKey::Name::kCharacter && key.character != 0) {
      return "a named key with a character";
    }
  }
  return "";
}

std::vector<CallerKey> decoded(const std::vector<Piece>& cuts, bool waitsEnd, KeyDecoder& decoder) {
  std::vector<CallerKey> keys;
  for (const Piece& piece : cuts) {
    decoder.feed(piece.bytes, keys);
    if (waitsEnd && piece.waitEnds) decoder.expire(keys);
  }
  return keys;
}

}  // namespace

std::string checkDoorInput(std::string_view input) {
  if (input.empty()) return "";
  const auto seed = static_cast<std::uint8_t>(input[0]);
  const std::string_view raw = input.substr(1);
  if (std::string problem = checkDropFile(raw); !problem.empty()) return problem;

  TelnetLayer whole;
  std::string data;
  std::string replies;
  whole.receive(raw, data, replies);
  if (data.size() > raw.size()) return "more data than bytes given";
  if (std::string problem = checkReplies(replies, raw.size()); !problem.empty()) return problem;
  TelnetLayer cut;
  std::string cutData;
  std::string cutReplies;
  std::string sent;
  // One layer receives and sends in turn, so the comparison below also shows that sending between
  // pieces leaves the receiving undisturbed.
  for (const Piece& piece : pieces(raw, seed)) {
    cut.receive(piece.bytes, cutData, cutReplies);
    sent += cut.send(piece.bytes);
  }
  if (cutData != data || cutReplies != replies) {
    return "telnet in pieces differs: " + visible(cutData) + " against " + visible(data);
  }
  if (std::string problem = checkSent(sent); !problem.empty()) return problem;
  TelnetLayer back;
  std::string backData;
  std::string backReplies;
  back.receive(sent, backData, backReplies);
  // A fresh layer must find no command in what was sent: a raw 255 leaves doubled and has to come
  // back as one data byte, with no answer.
  if (backData != raw || !backReplies.empty()) {
    return "sent bytes read back as " + visible(backData) + " against " + visible(raw);
  }

  const std::vector<Piece> dataPieces = pieces(data, seed);
  KeyDecoder oneFeed;
  std::vector<CallerKey> keys;
  oneFeed.feed(data, keys);
  KeyDecoder piecewise;
  if (decoded(dataPieces, false, piecewise) != keys) return "keys in pieces differ";
  if (std::string problem = checkKeys(keys, data.size()); !problem.empty()) return problem;
  KeyDecoder waited;
  std::vector<CallerKey> waitedKeys = decoded(dataPieces, true, waited);
  // Ends the wait whatever the last piece's flag said. Keys from this pass may differ from the
  // single feed, since a wait can end inside a sequence, so they are held to the key rules and not
  // compared.
  waited.expire(waitedKeys);
  if (waited.waiting()) return "the decoder still waits after its wait ended";
  return checkKeys(waitedKeys, data.size());
}

}  // namespace kestramo::fuzz
