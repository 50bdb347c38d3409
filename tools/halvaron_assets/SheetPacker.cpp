/*
 * Lays the frames of a sheet out on one page, describes that page as a property list and checks
 * the numbering of frame names. packSheet trims frames to Items, sorts them, lets shelve try
 * growing page widths and copies the pixels to the places found; sheetPlist then turns the
 * resulting PackedSheet into text. checkFamilies is independent of the packing: it groups names by
 * what surrounds their last number and hands the groups to checkFamilyOrSplit, which calls
 * checkFamily and, on failure, itself with one digit fewer.
 */
#include "halvaron_assets/SheetPacker.h"

#include <algorithm>
#include <cstdio>

namespace assets {

namespace {

// A frame on its way to the page. Its cell is the kept part plus the ring on both sides, and
// shelve deals in cells alone. The frame pointer leads into the caller's vector, which must stay
// unchanged while items are in use.
struct Item {
    const ArtFrame* frame;
    int left, top, width, height;  // the kept part of the frame
    int ring;                      // extended edge pixels around it
    int cellWidth() const { return width + 2 * ring; }
    int cellHeight() const { return height + 2 * ring; }
};

// The top left corner of a cell, ring included; places[i] belongs to items[i], so items must not
// be reordered after shelve.
struct Placement {
    int x, y;
};

// Shelves of the sorted items on a page width wide; the page's size, or
// false when an item is too wide.
bool shelve(const std::vector<Item>& items, int width, std::vector<Placement>& places, int& usedWidth,
            int& usedHeight)
{
    // Starting at 1,1 leaves the border pixel on the left and top. Height is not judged here: the
    // caller compares usedHeight with its own limit.
    places.clear();
    int x = 1, y = 1, shelfHeight = 0;
    usedWidth = 0;
    usedHeight = 0;
    for (const Item& item : items) {
        // The cell needs a border pixel on both sides, so a page 16 wide takes cells of up to 14.
        // This test also makes sure that the cell fits once it has moved to a new shelf.
        if (item.cellWidth() + 2 > width) {
            return false;
        }
        // Cells of 6 x 6, 6 x 4 and 6 x 4 on a width of 16: the first goes to 1,1, the second to
        // 8,1 and ends at 15 with its gap; the third would end at 22, so it opens a shelf at 1,8.
        // The used size is 15 x 13.
        if (x + item.cellWidth() + 1 > width) {
            y += shelfHeight + 1;
            x = 1;
            shelfHeight = 0;
        }
        places.push_back({x, y});
        usedWidth = std::max(usedWidth, x + item.cellWidth() + 1);
        usedHeight = std::max(usedHeight, y + item.cellHeight() + 1);
        shelfHeight = std::max(shelfHeight, item.cellHeight());
        x += item.cellWidth() + 1;
    }
    return true;
}

// A picture with a ring of its own edge pixels around it.
Picture withExtendedEdges(const Picture& picture, int ring)
{
    Picture out(picture.width + 2 * ring, picture.height + 2 * ring);
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            // Clamping maps the ring to the nearest edge pixel: with a width of 4 and a ring of 1,
            // columns 0 to 5 read 0, 0, 1, 2, 3, 3. The picture must be at least one pixel wide
            // and high, as clamp needs an ordered range.
            const int sx = std::clamp(x - ring, 0, picture.width - 1);
            const int sy = std::clamp(y - ring, 0, picture.height - 1);
            out.at(x, y) = picture.at(sx, sy);
        }
    }
    return out;
}

// Prints half of an integer exactly, without floating point: 4 gives "2", -3 gives "-1.5". The
// sign comes from doubled because -1 / 2 is 0 and would lose it; -1 gives "-0.5".
std::string half(int doubled)
{
    const int whole = doubled / 2;
    if (doubled % 2 == 0) {
        return std::to_string(whole);
    }
    return std::string(doubled < 0 ? "-" : "") + std::to_string(std::abs(whole)) + ".5";
}

// Enough for text between tags, which is where names end up; quotes would need care only inside
// attributes.
std::string escaped(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            default: out += c;
        }
    }
    return out;
}

// One key and its value element, indented depth levels.
void put(std::string& out, int depth, const std::string& key, const std::string& element)
{
    // The key is escaped but element goes in as markup. Callers wrap plain values with text(), and
    // one that passes "<dict>" has to write the closing tag itself.
    const std::string indent(size_t(depth) * 4, ' ');
    out += indent + "<key>" + escaped(key) + "</key>\n" + indent + element + "\n";
}

std::string text(const std::string& value)
{
    return "<string>" + escaped(value) + "</string>";
}

std::string pair(const std::string& a, const std::string& b)
{
    return "{" + a + "," + b + "}";
}

}  // namespace

bool packSheet(const std::string& sheet, const std::vector<ArtFrame>& frames, PackedSheet& packed,
               std::string& error, int maxPage)
{
    if (frames.empty()) {
        error = "sheet " + sheet + " has no frames";
        return false;
    }
    std::vector<Item> items;
    items.reserve(frames.size());
    long long framePixels = 0;
    for (const ArtFrame& frame : frames) {
        Item item{&frame, 0, 0, frame.picture.width, frame.picture.height, frame.repeat ? 1 : 0};
        // A repeating frame skips opaqueBounds and keeps its whole picture, transparent margins
        // included, since trimming would change the distance at which the tile repeats.
        if (!frame.repeat && !opaqueBounds(frame.picture, item.left, item.top, item.width, item.height)) {
            item.width = item.height = 1;  // nothing to show: one transparent pixel
        }
        // Counts kept pixels without rings, in 64 bits because the sum covers frames that may not
        // fit a page at all.
        framePixels += static_cast<long long>(item.width) * item.height;
        items.push_back(item);
    }
    // Tall cells first, so the first cell of a shelf sets its height and the later ones fit under
    // it. std::sort does not keep the order of equals, so the name settles ties.
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        if (a.cellHeight() != b.cellHeight()) {
            return a.cellHeight() > b.cellHeight();
        }
        return a.frame->name < b.frame->name;
    });

    std::vector<Placement> places;
    int width = 0, height = 0;
    bool fits = false;
    // Widths double from 16 and are capped at maxPage: a limit of 1000 is tried as 16, 32 and so
    // on to 512, then 1000. The loop stops at the first fit, so places, width and height still
    // belong to that attempt. The page takes the used size, which need not be square or a power of
    // two.
    for (int side = 16; side <= maxPage * 2 && !fits; side *= 2) {
        const int tryWidth = std::min(side, maxPage);
        fits = shelve(items, tryWidth, places, width, height) && height <= tryWidth;
        if (tryWidth == maxPage) {
            break;
        }
    }
    if (!fits) {
        // Picks the largest by cell area for the message; the tallest item at the front need not
        // be it.
        const Item* largest = &items.front();
        for (const Item& item : items) {
            if (item.cellWidth() * item.cellHeight() > largest->cellWidth() * largest->cellHeight()) {
                largest = &item;
            }
        }
        error = "sheet " + sheet + ": " + std::to_string(items.size()) + " frames (" + std::to_string(framePixels) +
                " pixels, the largest " + largest->frame->name + " " + std::to_string(largest->width) + " x " +
                std::to_string(largest->height) + ") do not fit one page of " + std::to_string(maxPage) + " x " +
                std::to_string(maxPage) + "; move some to another sheet";
        return false;
    }

    // packed is first touched here, so a sheet that does not fit leaves the caller's value as it
    // was.
    packed = PackedSheet{};
    packed.name = sheet;
    packed.page = Picture(width, height);
    for (size_t i = 0; i < items.size(); ++i) {
        const Item& item = items[i];
        const Picture kept = item.frame->picture.cut(item.left, item.top, item.width, item.height);
        packed.page.place(item.ring > 0 ? withExtendedEdges(kept, item.ring) : kept, places[i].x, places[i].y);
        PackedFrame out;
        out.name = item.frame->name;
        // The listed rectangle starts inside the ring, so the extended pixels are on the page but
        // are not part of the frame.
        out.x = places[i].x + item.ring;
        out.y = places[i].y + item.ring;
        out.width = item.width;
        out.height = item.height;
        out.sourceWidth = item.frame->picture.width;
        out.sourceHeight = item.frame->picture.height;
        // Centre of the kept part against the centre of the whole frame,
        // with y pointing up as the sprite places it.
        out.doubledOffsetX = 2 * item.left + item.width - out.sourceWidth;
        // A frame 10 high with 4 rows kept from row 1 gives 10 - 2 - 4 = 4, thus 2 pixels up: its
        // centre lies 3 below the top, the whole frame's 5. Doubling keeps half pixels in
        // integers, and half() undoes it.
        out.doubledOffsetY = out.sourceHeight - 2 * item.top - item.height;
        out.repeat = item.frame->repeat;
        packed.frames.push_back(out);
    }
    std::sort(packed.frames.begin(), packed.frames.end(),
              [](const PackedFrame& a, const PackedFrame& b) { return a.name < b.name; });
    // Rings, gaps and borders count as unused, so even a tightly packed page stays below 1.
    packed.fill = static_cast<double>(framePixels) / (static_cast<double>(width) * height);
    return true;
}

std::string sheetPlist(const PackedSheet& packed)
{
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n"
        "<dict>\n";
    // Opens a dictionary that is closed by hand after the loop; the spaces in those closing lines
    // must match the four per level that put() writes.
    put(out, 1, "frames", "<dict>");
    for (const PackedFrame& frame : packed.frames) {
        put(out, 2, frame.name, "<dict>");
        // Gives the nested form "{{x,y},{width,height}}", position first.
        put(out, 3, "frame",
            text("{" + pair(std::to_string(frame.x), std::to_string(frame.y)) + "," +
                 pair(std::to_string(frame.width), std::to_string(frame.height)) + "}"));
        put(out, 3, "offset", text(pair(half(frame.doubledOffsetX), half(frame.doubledOffsetY))));
        // shelve places frames upright, so this is constant, and width and height above need no
        // swapping.
        put(out, 3, "rotated", "<false/>");
        put(out, 3, "sourceSize", text(pair(std::to_string(frame.sourceWidth), std::to_string(frame.sourceHeight))));
        out += "        </dict>\n";
    }
    out += "    </dict>\n";
    put(out, 1, "metadata", "<dict>");
    put(out, 2, "format", "<integer>2</integer>");
    put(out, 2, "size", text(pair(std::to_string(packed.page.width), std::to_string(packed.page.height))));
    put(out, 2, "textureFileName", text(packed.name + ".png"));
    out += "    </dict>\n"
           "</dict>\n"
           "</plist>\n";
    return out;
}

namespace {

// digits is the part still read as a number and gets shorter when a family is split; name stays
// whole, because it is the key for looking up where the frame was made.
struct FamilyMember {
    std::string digits;
    std::string name;
};

// One family's rules: a frame 0, a width of at most 3 digits kept by every
// member, and no gap.
bool checkFamily(const std::string& prefix, const std::string& suffix, const std::vector<FamilyMember>& members,
                 const std::map<std::string, std::string>& names, std::string& error, bool& tooWide)
{
    tooWide = false;
    const std::string pattern = prefix + "#" + suffix;
    auto isZero = [](const FamilyMember& m) { return m.digits.find_first_not_of('0') == std::string::npos; };
    if (members.size() == 1 && !isZero(members[0])) {
        return true;  // a name with a number in it, not a family
    }
    const FamilyMember* zero = nullptr;
    for (const FamilyMember& member : members) {
        // Two spellings of zero, such as "0" and "00", would leave the family's width undecided.
        if (isZero(member)) {
            if (zero != nullptr) {
                error = "family " + pattern + " mixes number widths: " + zero->name + " and " + member.name + " (" +
                        names.at(member.name) + ")";
                return false;
            }
            zero = &member;
        }
    }
    if (zero == nullptr) {
        // Names numbered from 2 or more on ("Sack2", "Sack3", "Diamond5",
        // "Diamond10") are names, not a family; from 1 on, frame 0 is lost.
        const bool fromOne = std::any_of(members.begin(), members.end(), [](const FamilyMember& m) {
            // True for the value 1 at whatever width: in "1", "01" and "001" the first nonzero
            // digit is the last one, in "10" it is not.
            return m.digits.find_first_not_of('0') == m.digits.size() - 1 && m.digits.back() == '1';
        });
        if (!fromOne) {
            return true;
        }
        error = "family " + pattern + " has no frame 0 (" + members.front().name + " at " +
                names.at(members.front().name) + ")";
        return false;
    }
    const size_t width = zero->digits.size();
    if (width > 3) {
        tooWide = true;
        error = "family " + pattern + " numbers its frames with " + std::to_string(width) +
                " digits; the game counts at most 3 (" + names.at(zero->name) + ")";
        return false;
    }
    std::vector<long> numbers;
    for (const FamilyMember& member : members) {
        // More than nine digits become -1, which the test below rejects, so std::stol is not given
        // a number out of range.
        const long number = member.digits.size() > 9 ? -1 : std::stol(member.digits);
        std::string expected = std::to_string(number);
        if (expected.size() < width) {
            expected.insert(0, width - expected.size(), '0');
        }
        // The number is written again, padded to the width of frame 0, and must match. With "00"
        // as zero, "07" passes while "7" and "007" fail. The width is a minimum: with "0" as zero,
        // "10" passes after "9".
        if (number < 0 || expected != member.digits) {
            error = "family " + pattern + " mixes number widths: " + zero->name + " and " + member.name + " (" +
                    names.at(member.name) + ")";
            return false;
        }
        numbers.push_back(number);
    }
    std::sort(numbers.begin(), numbers.end());
    auto nameOf = [&](long number) {
        std::string digits = std::to_string(number);
        digits.insert(0, width > digits.size() ? width - digits.size() : 0, '0');
        return prefix + digits + suffix;
    };
    for (size_t i = 0; i < numbers.size(); ++i) {
        // Names differ and have one spelling per number, so the numbers hold no duplicates and a
        // mismatch is a gap. For 0, 1, 3 the third place holds 3 instead of 2: no frame 2 before
        // frame 3. The same spelling rule makes the rebuilt name of an existing number a valid key
        // of names.
        if (numbers[i] != static_cast<long>(i)) {
            error = "family " + pattern + " has a gap: no " + nameOf(long(i)) + " before " + nameOf(numbers[i]) +
                    " (" + names.at(nameOf(numbers[i])) + ")";
            return false;
        }
    }
    return true;
}

// A run of digits may begin with a digit that is no frame number: the style
// letter of a name like "Wall@#.png" ("Wall1" + "21") or the first number of
// "Sky%d%d.png". When the names do not make one family, every name with a
// longer run is tried as a family per leading digit; the first error stands
// when that does not help either. Numbers too wide for the game are not
// split: four digits stay an error.
bool checkFamilyOrSplit(const std::string& prefix, const std::string& suffix,
                        const std::vector<FamilyMember>& members, const std::map<std::string, std::string>& names,
                        std::string& error)
{
    bool tooWide = false;
    if (checkFamily(prefix, suffix, members, names, error, tooWide)) {
        return true;
    }
    if (tooWide) {
        return false;
    }
    // Sky00, Sky01, Sky10 and Sky11 read as 0, 1, 10, 11 and show a gap; split by leading digit
    // they become the families "Sky0#" and "Sky1#", both numbered 0, 1, and pass.
    std::map<char, std::vector<FamilyMember>> split;
    for (const FamilyMember& member : members) {
        // A single digit has nothing left after a split, so the error of the first try stands. As
        // a level takes one digit away, this also ends the recursion.
        if (member.digits.size() < 2) {
            return false;
        }
        split[member.digits[0]].push_back({member.digits.substr(1), member.name});
    }
    const std::string first = error;
    for (const auto& [digit, group] : split) {
        if (!checkFamilyOrSplit(prefix + digit, suffix, group, names, error)) {
            error = first;
            return false;
        }
    }
    // The failed first try left its message in error, which must not outlive a success.
    error.clear();
    return true;
}

}  // namespace

bool checkFamilies(const std::map<std::string, std::string>& names, std::string& error)
{
    std::map<std::pair<std::string, std::string>, std::vector<FamilyMember>> families;
    for (const auto& [name, origin] : names) {
        // Only the last run of digits is the number: "Boss2Walk03.png" gives the prefix
        // "Boss2Walk", the digits "03" and the suffix ".png". Names without a digit belong to no
        // family.
        size_t end = name.find_last_of("0123456789");
        if (end == std::string::npos) {
            continue;
        }
        ++end;
        size_t start = end;
        while (start > 0 && name[start - 1] >= '0' && name[start - 1] <= '9') {
            --start;
        }
        families[{name.substr(0, start), name.substr(end)}].push_back({name.substr(start, end - start), name});
    }
    for (const auto& [key, members] : families) {
        if (!checkFamilyOrSplit(key.first, key.second, members, names, error)) {
            return false;
        }
    }
    return true;
}

}  // namespace assets
