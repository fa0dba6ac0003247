#pragma once
// A GpuDevice for the engine's tests: keeps every picture it is handed and answers with a
// texture of its size, or with nothing when told to fail.

#include <memory>
#include <vector>

#include "engine/style_model.h"

namespace glimfen::testing {

class PictureTexture : public GpuTexture {
public:
    PictureTexture(int w, int h) : w_(w), h_(h) {}
    int width() const override { return w_; }
    int height() const override { return h_; }

private:
    int w_, h_;
};

class PictureDevice : public GpuDevice {
public:
    std::vector<Image> pictures;
    bool fail = false;

    std::shared_ptr<GpuTexture> makeTexture(const Image& image) override
    {
        if (fail)
            return nullptr;
        pictures.push_back(image);
        return std::make_shared<PictureTexture>(image.width, image.height);
    }
};

} // namespace glimfen::testing
