#pragma once
// The screen saver's own four settings (style, colours, speed, brightness), kept in the
// store's saver domain (saver.json), apart from the desktop's: choosing a style for the
// desktop never changes the saver, and the reverse. The saver fixes everything else
// itself (amount, breathe, pointer, frame rate, no edge strips).

#include <optional>
#include <string>
#include <vector>

#include "engine/catalogue.h"

namespace glimfen {

class DefaultsStore;

struct SaverSettings {
    std::string style = "aurora";
    std::string palette = "own";
    double speed = 0.9;
    double brightness = 0.9;

    bool operator==(const SaverSettings&) const = default;

    // The stored values: a text under "style" and "palette", any number under "speed" and
    // "brightness" (unchanged, no range check); a key that is missing or of another kind
    // gives the default above. The style is not checked here: the renderer's input is.
    static SaverSettings read(const DefaultsStore& store);
    // read() of the saver domain's shared store.
    static SaverSettings current();

    // Stores the four keys and puts them on disk at once. False when that failed; `reason`
    // then says why in words a person can act on.
    bool save(DefaultsStore& store, std::string* reason = nullptr) const;
    bool save(std::string* reason = nullptr) const;
};

// Values given for one run (the saver's command line); each one present replaces the
// stored value.
struct SaverOverrides {
    std::optional<std::string> style, palette;
    std::optional<double> speed, brightness;

    SaverSettings appliedTo(SaverSettings s) const;
};

// The palette ids a style offers, in order; ("own") for an id without a catalogue entry.
std::vector<std::string> saverPalettes(const std::string& style);

// The renderer's input for the saver: the catalogue entry of the style, or of "aurora"
// when there is none; the palette when that entry offers it, else "own"; speed times the
// entry's own speed; the brightness as stored; and the saver's fixed amount 0.8, no
// breathing, no pointer reaction, 30 frames a second. Absent only when the catalogue
// has neither entry.
std::optional<NativeSettings> saverNativeSettings(const SaverSettings& s);

// Why a store file at `path` cannot be written, looking at what stands on the way to it
// (a file where a folder should be, a folder where the file should be, a folder that does
// not allow writing).
std::string whyNotWritable(const std::string& path);

} // namespace glimfen
