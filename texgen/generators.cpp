#include "texgen/generators.h"

namespace terra {

// The target already is a copy of the previous layer, so there is nothing left to do.
void Empty(TextureOpContext&) {}

namespace {
const TextureOpBinding kBindings[] = {
    {"Empty", Empty},
};
}  // namespace

TextureOpBindings GeneratorBindings() { return {kBindings, sizeof kBindings / sizeof kBindings[0]}; }

}  // namespace terra
