/*
 * Reads, saves and converts the screen saver's four settings. Values come from the store through
 * read(), may be replaced for one run by SaverOverrides::appliedTo(), and end in
 * saverNativeSettings(), which resolves the style against the catalogue and fixes the rest. Saving
 * goes the other way: four keys are set, then flushed, and a failed flush has whyNotWritable()
 * look along the path for the cause.
 */
#include "settings/saver_settings.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <unistd.h>

#include "settings/defaults_store.h"
#include "settings/setting_table.h"

namespace glimfen {

namespace {

constexpr const char* kFallbackStyle = "aurora";
// The saver has no amount control: a fixed, slightly sparse amount suits a full screen.
constexpr double kSaverAmount = 0.8;
constexpr int kSaverFps = 30;

} // namespace

SaverSettings SaverSettings::read(const DefaultsStore& store)
{
    const SaverSettings d;
    // The clamp's fallback is this struct's own default, so a NaN brightness gives 0.9, not the
    // 0.8 of the desktop's table row; a stored 9 gives 4.
    return SaverSettings{
        store.text("style").value_or(d.style),
        store.text("palette").value_or(d.palette),
        clampSetting(SettingKey::speed, store.number("speed").value_or(d.speed), d.speed),
        clampSetting(SettingKey::brightness, store.number("brightness").value_or(d.brightness), d.brightness),
    };
}

SaverSettings SaverSettings::current() { return read(DefaultsStore::shared(DefaultsStore::Domain::saver)); }

bool SaverSettings::save(DefaultsStore& store, std::string* reason) const
{
    store.setText("style", style);
    store.setText("palette", palette);
    store.setNumber("speed", speed);
    store.setNumber("brightness", brightness);
    if (store.flush())
        return true;
    if (reason)
        *reason = whyNotWritable(store.path());
    return false;
}

bool SaverSettings::save(std::string* reason) const
{
    return save(DefaultsStore::shared(DefaultsStore::Domain::saver), reason);
}

SaverSettings SaverOverrides::appliedTo(SaverSettings s) const
{
    if (style)
        s.style = *style;
    if (palette)
        s.palette = *palette;
    if (speed)
        s.speed = *speed;
    if (brightness)
        s.brightness = *brightness;
    return s;
}

std::vector<std::string> saverPalettes(const std::string& style)
{
    if (const NativeStyle* entry = NativeStyle::find(style))
        return entry->palettes;
    return {"own"};
}

std::optional<NativeSettings> saverNativeSettings(const SaverSettings& s)
{
    const NativeStyle* entry = NativeStyle::find(s.style);
    // Replacing the whole entry makes the palette check and the speed factor below use the
    // fallback style too.
    if (!entry)
        entry = NativeStyle::find(kFallbackStyle);
    if (!entry)
        return std::nullopt;
    return NativeSettings{
        *entry,
        usableSpeed(s.speed, SaverSettings().speed) * entry->speed,
        s.brightness,
        kSaverAmount,
        paletteFor(*entry, s.palette),
        false,
        false,
        kSaverFps,
    };
}

std::string whyNotWritable(const std::string& path)
{
    namespace fs = std::filesystem;
    const fs::path file(path);
    const fs::path folder = file.parent_path();
    std::error_code ec;
    // The nearest part of the folder's path that exists must be a folder.
    for (fs::path p = folder; !p.empty(); p = p.parent_path()) {
        // For /a/b/c/saver.json with only /a present, /a/b/c and /a/b are passed over and /a is
        // judged, since that is where folders would have to be made.
        const fs::file_status st = fs::status(p, ec);
        if (fs::exists(st)) {
            if (!fs::is_directory(st))
                return p.string() + " is a file, not a folder";
            if (::access(p.c_str(), W_OK) != 0)
                return p.string() + ": " + std::strerror(errno);
            break;
        }
        // The root is its own parent, so the path never becomes empty by going up from it.
        if (p == p.parent_path())
            break;
    }
    // The folder gave no reason, so the file's own name is looked at last.
    if (fs::is_directory(file, ec))
        return path + " is a folder, not a file";
    return path + " could not be written";
}

} // namespace glimfen
