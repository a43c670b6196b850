#include "host/musicxml/VoiceLayers.h"

namespace host::musicxml {

std::vector<int> VoiceLayers::Assign(const std::vector<std::string>& voices, int measure) {
  if (voices.size() > layers_.size()) return {};
  constexpr int kNone = -1;
  std::vector<int> assigned(voices.size(), kNone);
  std::vector<bool> taken(layers_.size(), false);
  const auto lastLayer = [&](std::size_t v) {
    const auto found = layerOf_.find(voices[v]);
    return found == layerOf_.end() ? kNone : found->second;
  };
  const auto take = [&](std::size_t v, int layer) {
    assigned[v] = layer;
    taken[static_cast<std::size_t>(layer)] = true;
  };
  // A voice that held its layer last keeps it; then a voice whose layer
  // another held since, when that layer is free.
  for (const bool heldLast : {true, false}) {
    for (std::size_t v = 0; v < voices.size(); ++v) {
      const int layer = lastLayer(v);
      if (assigned[v] != kNone || layer == kNone || taken[static_cast<std::size_t>(layer)]) continue;
      if (heldLast && layers_[static_cast<std::size_t>(layer)].voice != voices[v]) continue;
      take(v, layer);
    }
  }
  // The others take the free layer held longest ago.
  for (std::size_t v = 0; v < voices.size(); ++v) {
    if (assigned[v] != kNone) continue;
    int best = kNone;
    for (std::size_t layer = 0; layer < layers_.size(); ++layer) {
      if (!taken[layer] &&
          (best == kNone || layers_[layer].lastMeasure < layers_[static_cast<std::size_t>(best)].lastMeasure))
        best = static_cast<int>(layer);
    }
    take(v, best);  // there is one: no more voices than layers
  }
  for (std::size_t v = 0; v < voices.size(); ++v) {
    Layer& layer = layers_[static_cast<std::size_t>(assigned[v])];
    layer.voice = voices[v];
    layer.lastMeasure = measure;
    layerOf_[voices[v]] = assigned[v];
  }
  return assigned;
}

}  // namespace host::musicxml
