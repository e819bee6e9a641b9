// Writes a deterministic, hostile scenario for bench/differential.sh:
//
//   make_hostile SEED FILE
//
// Most files still look like scenarios (a player, structures of other sides, an old [Base]), so
// that the list fills and the keys have something to act on, but the lines are mangled the way
// hand-edited and half-broken files are: headers in any case and with text around them, several
// Player= lines, odd structure and base fields, earlier runs' banners, every kind of line end,
// Ctrl-Z and NUL bytes anywhere. A few files are empty or hold only line ends, and about one in
// fifty has a line of 300,000 characters. The same seed gives the same bytes on every machine.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "random.h"

namespace {

using namespace std::literals;


constexpr const char* Sides[] = {"GoodGuy", "BadGuy",   "Neutral", "Special", "Multi1",
                                 "Multi4",  "Renegade", "Blue",    "Red"};
constexpr const char* Codes[] = {"FACT", "PROC", "WEAP", "GUN",  "SAM",  "HQ",  "NUK2",
                                 "SILO", "GTWR", "OBLI", "HAND", "PYLE", "V01", "EYE"};
constexpr const char* Sections[] = {"Basic",   "Map",     "Triggers",  "Units",
                                    "Terrain", "Overlay", "Waypoints", "Infantry"};
// Numbers the cell and coordinate parsers must survive.
constexpr const char* OddNumbers[] = {
    // empty, blanks, signs
    "", " ", " 12", "12 ", "\t77", "+", "+3", "-0", "-1", "--5", "+-5",
    // the edges of 16 and 32 bits, and past them
    "-32768", "32767", "32768", "65535", "65536", "70000", "2147483647", "2147483648",
    "-2147483648", "-2147483649", "4294967295", "4294967296", "5000000000", "99999999999999999999",
    "0000000000000000000000065",
    // coordinates with and without the low bits
    "16777216", "16777344", "-16777216", "4278190080",
    // hexadecimal, good and bad
    "$FF", "$ffff", "$FFFFFFFF", "$100000000", "$", "$G1", "0x10",
    // not numbers
    "12x", "1e3", "\xB9\xB2"};

[[noreturn]] void Fail() {
  std::fprintf(stderr, "make_hostile: write failed: %s\n", std::strerror(errno));
  std::exit(1);
}

class Generator {
 public:
  // Neighbouring seeds start far apart in the sequence rather than one step from each other.
  explicit Generator(std::uint64_t seed)
      : random_{0x5EED'0BAD'F11Eu + seed * 0xD1B54A32D192ED03u} {}

  std::string File() {
    const unsigned shape = random_.Below(100);
    mixedEnds_ = 100;          // the files of line ends alone mix them all
    if (shape < 2) return {};  // empty
    if (shape < 4) return Repeat(random_.Below(6) + 1, End());  // only line ends
    if (shape < 5) return "\x1a";
    if (shape < 6) return "\x1a" + Repeat(random_.Below(4) + 1, End());

    // How hostile this file is, and how its lines end.
    static constexpr unsigned Hostility[] = {2, 10, 30, 70};
    hostility_ = Hostility[random_.Below(4)];
    style_ = random_.Below(4);
    mixedEnds_ = random_.Chance(30) ? (random_.Chance(50) ? 5 : 50) : 0;
    player_ = random_.Chance(hostility_) ? OddOwner() : random_.Pick(Sides);
    longLine_ = random_.Chance(2);

    std::string out;
    if (random_.Chance(15)) out += Banner();
    if (random_.Chance(85)) {
      out += Line(Header("Basic"));
      out += Line("Name=Hostile " + Number(1000));
      out += Line("Player=" + player_);
    }
    const unsigned sections = random_.Below(7) + 1;
    // A list longer than a screen now and then, so that PgDn has pages to move over.
    const unsigned body = random_.Chance(15) ? 200 : 30;
    bool structures = false;
    for (unsigned s = 0; s < sections; ++s) {
      unsigned kind = random_.Below(10);
      if (s == sections - 1 && !structures && random_.Chance(80)) kind = 0;
      if (kind < 3) {
        structures = true;
        out += Line(Header("Structures"));
        for (unsigned n = random_.Below(body); n-- > 0;) out += Line(StructureLine());
      } else if (kind < 6) {
        if (random_.Chance(30)) out += Banner();
        out += Line(Header("Base"));
        for (unsigned n = random_.Below(body); n-- > 0;) out += Line(BaseLine());
      } else {
        out += Line(Header(random_.Pick(Sections)));
        for (unsigned n = random_.Below(12); n-- > 0;) out += Line(OtherLine());
      }
    }
    return out + Tail();
  }

 private:
  static std::string Repeat(unsigned n, const std::string& text) {
    std::string out;
    while (n-- > 0) out += text;
    return out;
  }

  // CR LF, LF, CR or LF CR: one style for the file, with some lines in another one.
  std::string End() {
    static constexpr const char* Ends[] = {"\r\n", "\n", "\r", "\n\r"};
    unsigned style = random_.Chance(mixedEnds_) ? random_.Below(4) : style_;
    return Ends[style];
  }

  // A line with its end, NUL and Ctrl-Z bytes put in now and then.
  std::string Line(std::string text) {
    if (random_.Chance(hostility_ / 4)) Insert(text, '\x1a');
    if (random_.Chance(hostility_ / 8)) Insert(text, '\0');
    if (longLine_ && random_.Chance(3)) {
      text.resize(300'000, static_cast<char>('a' + random_.Below(26)));
      longLine_ = false;
    }
    return text + End();
  }

  void Insert(std::string& text, char c) {
    const unsigned where = random_.Below(3);
    const std::size_t at = where == 0   ? 0
                           : where == 1 ? random_.Below(static_cast<unsigned>(text.size()) + 1)
                                        : text.size();
    text.insert(at, 1, c);
  }

  std::string Cased(std::string_view name) {
    std::string out(name);
    const unsigned how = random_.Below(4);
    for (char& c : out) {
      const bool upper = how == 0   ? false
                         : how == 1 ? true
                         : how == 2 ? c >= 'A' && c <= 'Z'
                                    : random_.Chance(50);
      if (c >= 'a' && c <= 'z' && upper) c = static_cast<char>(c - 'a' + 'A');
      if (c >= 'A' && c <= 'Z' && !upper) c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
  }

  std::string Header(std::string_view name) {
    // Appended rather than "[" + name: GCC 12 warns falsely (-Wrestrict) on that form.
    std::string header(1, '[');
    header += random_.Chance(hostility_) ? Cased(name) : std::string(name);
    header += ']';
    if (!random_.Chance(hostility_)) return header;
    static constexpr const char* After[] = {" ", "  ", "\t",      " ; x", ";rebuilt",
                                            "]", "x",  " [Base]", "\xE4"};
    static constexpr const char* Before[] = {" ", "\t", "Note: see ", "; ", "x", "[", "\xA0"};
    switch (random_.Below(5)) {
      case 0:
        return header + random_.Pick(After);
      case 1:
        return random_.Pick(Before) + header;
      case 2:
        return random_.Pick(Before) + header + random_.Pick(After);
      case 3:
        return header.substr(0, header.size() - 1);  // no closing bracket
      default:
        return header.substr(0, random_.Below(static_cast<unsigned>(header.size()) - 1) + 1);
    }
  }

  std::string OddOwner() {
    static constexpr const char* Owners[] = {
        "",           " ",       "GoodGuy ",       " GoodGuy",
        "GOODGUY",    "goodguy", "GoodGuyAndMore", "\x8ESt\xE9",
        "\xC7rc\xA4", "Bad=Guy", "Bad,Guy",        "LongLongOwnerName",
        "\x1a"};
    if (random_.Chance(10)) return std::string(random_.Below(60) + 8, 'O');
    return random_.Pick(Owners);
  }

  std::string Owner() {
    if (random_.Chance(hostility_)) return OddOwner();
    // The player's own structures and everybody else's, in any case.
    return random_.Chance(20) ? Cased(player_) : Cased(random_.Pick(Sides));
  }

  std::string Code() {
    if (!random_.Chance(hostility_)) return random_.Pick(Codes);
    static constexpr std::string_view Odd[] = {""sv,      "F"sv,           "TOOLONGCODE"sv,
                                               "F\0CT"sv, "GU\xB0N\x7F"sv, "\xFF\xFE\xFD\xFC\xFB"sv,
                                               " GUN"sv,  "NUK2XYZ"sv};
    return std::string(random_.Pick(Odd));
  }

  std::string Cell() {
    if (random_.Chance(hostility_)) return random_.Pick(OddNumbers);
    return std::to_string(random_.Below(4096));
  }

  std::string Number(unsigned below) { return std::to_string(random_.Below(below)); }

  std::string StructureLine() {
    if (random_.Chance(5)) return "; " + Number(1000) + "=" + Owner() + ",comment";
    if (random_.Chance(4)) return "Player=" + std::string(random_.Pick(Sides));
    std::string fields[] = {Number(1000), Owner(), Code(), "256", Cell(), Number(256), "None"};
    unsigned count = 7;
    if (random_.Chance(hostility_)) count = random_.Below(7) + 1;  // fields missing
    std::string line = fields[0];
    for (unsigned i = 1; i < count; ++i) line += (i == 1 ? "=" : ",") + fields[i];
    if (random_.Chance(hostility_ / 2)) line += std::string(random_.Below(40), ',');
    if (const std::size_t equals = line.find('=');
        equals != std::string::npos && random_.Chance(hostility_ / 3))
      line[equals] = ',';
    return line;
  }

  std::string Coordinate() {
    if (random_.Chance(hostility_)) return random_.Pick(OddNumbers);
    // Cell c at the centre of its square, as the game writes it; some with stray low bits.
    const unsigned cell = random_.Below(4096);
    std::uint32_t coordinate = ((cell / 64) << 24) | ((cell % 64) << 8);
    if (random_.Chance(10)) coordinate |= random_.Below(256);
    return std::to_string(coordinate);
  }

  std::string BaseLine() {
    const unsigned odd = random_.Chance(hostility_) ? random_.Below(8) : 8;
    switch (odd) {
      case 0:
        return "Count=" + Number(100);
      case 1:
        return std::string(random_.Below(11), '0');  // too short to be an entry
      case 2:
        return Number(100) + " = " + Code() + " , " + Coordinate();
      case 3:
        return Number(1000) + "=" + Code() + "," + Coordinate() + "," + Coordinate();
      case 4:
        return Number(1000) + "=" + Code();
      case 5:
        return "; " + Number(1000) + "=" + Code() + "," + Coordinate();
      case 6:
        return Number(1000) + "=" + Code() + "," + std::string(random_.Below(30) + 10, '9');
      case 7:
        return "000=" + Code() + ",   " + Coordinate() + std::string(random_.Below(200), ' ');
      default:
        return Number(1000) + "=" + Code() + "," + Coordinate();
    }
  }

  std::string OtherLine() {
    switch (random_.Below(hostility_ >= 30 ? 10 : 14)) {
      case 0:
        return "Player=" + (random_.Chance(50) ? player_ : std::string(random_.Pick(Sides)));
      case 1:
        return "; Player=" + std::string(random_.Pick(Sides));
      case 2:
        return "NotPlayer=" + std::string(random_.Pick(Sides)) + ",x";
      case 3:
        return "player=" + std::string(random_.Pick(Sides));
      case 4:
        return "; see [Base] and [Structures]";
      case 5:
        return "";
      case 6:
        return "; !";
      case 7:
        return std::string(1, '\0') + "=\x1a";
      case 8: {
        std::string junk;
        for (unsigned n = random_.Below(40); n-- > 0;)
          junk += static_cast<char>(random_.Below(256));
        return junk;
      }
      case 9:
        return std::string(random_.Below(80), ' ');
      default:
        return Number(4096) + "=" + random_.Pick(Codes) + "," + Number(10);
    }
  }

  std::string Banner() {
    std::string out;
    // An earlier run's, whole or cut short or run on.
    static constexpr const char* Text[] = {
        "; !",
        "; ! This file has been processed by Fortix v1.00                 ",
        "; ! Fortix added 3 lines in the [Base] section",
        "; ! Get your copy of Fortix at: https://fortix.example.com/",
        "; !",
    };
    const unsigned lines = random_.Chance(hostility_) ? random_.Below(8) : 5;
    for (unsigned i = 0; i < lines; ++i) out += Line(Text[i % 5]);
    return out;
  }

  // How the file ends: with or without a last line end, with a Ctrl-Z mark and line ends after
  // it, or with a Ctrl-Z that is not the end.
  std::string Tail() {
    switch (random_.Below(8)) {
      case 0:
        return "\x1a";
      case 1:
        return "\x1a" + Repeat(random_.Below(3) + 1, End());
      case 2:
        return "\x1a"
               "Player=Late" +
               End();
      case 3:
        return "[Base]";
      case 4:
        return "x";
      default:
        return {};
    }
  }

  Random random_;
  unsigned hostility_ = 0;
  unsigned style_ = 0;
  unsigned mixedEnds_ = 0;
  std::string player_;
  bool longLine_ = false;
};

bool ParseSeed(const char* text, std::uint64_t& seed) {
  char* end = nullptr;
  errno = 0;
  unsigned long long value = std::strtoull(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0') return false;
  seed = value;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t seed = 0;
  if (argc != 3 || !ParseSeed(argv[1], seed)) {
    std::fprintf(stderr, "usage: make_hostile SEED FILE\n");
    return 2;
  }
  const std::string file = Generator(seed).File();
  std::FILE* out = std::fopen(argv[2], "wb");
  if (out == nullptr) Fail();
  if (std::fwrite(file.data(), 1, file.size(), out) != file.size()) Fail();
  if (std::fclose(out) != 0) Fail();
  return 0;
}
