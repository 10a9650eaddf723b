/*
 * Keeps graphics, audio, stored values and frame timing in plain containers, so code can run and
 * be checked without a window or sound device. Mesh, material, clip and source ids are vector
 * positions plus one, so 0 means none. BeginFrame moves the clock on by FrameDelta, ages the
 * playing sources and hands out the queued events; draws then gather in Pending until EndFrame
 * moves them to LastFrame for inspection. Audio calls are also logged in Calls, and Flush copies
 * Values to Flushed.
 */
#include "platform/headless/HeadlessPlatform.h"

#include <algorithm>

namespace Orvex::Platform::Headless {

// ---------------------------------------------------------------- graphics

MaterialId HeadlessGraphics::CreateMaterial(std::string_view shaderName) {
    if (shaderName != "OrvexLine") return 0;
    Materials.emplace_back(shaderName);
    return static_cast<MaterialId>(Materials.size());
}

MeshId HeadlessGraphics::CreateMesh(std::string_view name, const VertexLayout& layout, int vertexCapacity,
                                    std::span<const uint32_t> indices) {
    Mesh m;
    m.Name = std::string(name);
    m.Layout = layout;
    m.VertexCapacity = std::max(0, vertexCapacity);
    // Kept exactly as given, with no check against the vertex capacity, so a test sees what the
    // caller passed.
    m.Indices.assign(indices.begin(), indices.end());
    m.Vertices.assign(static_cast<size_t>(m.VertexCapacity) * static_cast<size_t>(std::max(0, layout.Stride)), 0);
    Meshes.push_back(std::move(m));
    return static_cast<MeshId>(Meshes.size());
}

HeadlessGraphics::Mesh* HeadlessGraphics::Find(MeshId id) {
    if (id == 0 || id > Meshes.size() || !Meshes[id - 1].Alive) return nullptr;
    return &Meshes[id - 1];
}

const HeadlessGraphics::Mesh* HeadlessGraphics::Find(MeshId id) const {
    return const_cast<HeadlessGraphics*>(this)->Find(id);
}

std::span<std::byte> HeadlessGraphics::WriteVertices(MeshId id) {
    Mesh* m = Find(id);
    if (!m) return {};
    // Mirrors the GL backend: an open write draws nothing.
    m->Writing = true;
    m->IndexCount = 0;
    return std::as_writable_bytes(std::span(m->Vertices));
}

void HeadlessGraphics::CommitMesh(MeshId id, int vertexCount, int indexCount) {
    Mesh* m = Find(id);
    if (!m) return;
    // As in the GL backend, a commit without an open write has no vertices, yet its index count is
    // still taken.
    m->VertexCount = m->Writing ? std::clamp(vertexCount, 0, m->VertexCapacity) : 0;
    m->IndexCount = std::clamp(indexCount, 0, static_cast<int>(m->Indices.size()));
    m->Writing = false;
    ++m->Uploads;
}

void HeadlessGraphics::DrawMesh(MeshId id, MaterialId material, const Camera& camera, int layer) {
    Mesh* m = Find(id);
    // As the GL backend: a draw without a real material is dropped, not kept for later.
    if (!m || material == 0 || material > Materials.size()) return;
    // The index count is copied now, so a commit after this call does not change the recorded
    // draw. The GL backend reads it at Render instead.
    Pending.push_back({id, material, &camera, layer, m->IndexCount});
}

void HeadlessGraphics::DestroyMesh(MeshId id) {
    if (Mesh* m = Find(id)) {
        // The slot stays, so later ids do not shift; Find refuses this one from now on. Name and
        // indices remain readable in Meshes.
        m->Alive = false;
        m->Writing = false;
        m->Vertices.clear();
        m->Vertices.shrink_to_fit();
    }
}

void HeadlessGraphics::AddCamera(const Camera& camera) {
    if (std::find(Cameras.begin(), Cameras.end(), &camera) == Cameras.end()) Cameras.push_back(&camera);
}

void HeadlessGraphics::RemoveCamera(const Camera& camera) {
    Cameras.erase(std::remove(Cameras.begin(), Cameras.end(), &camera), Cameras.end());
    // A removed camera may be destroyed before the frame ends; its draws must not outlive it.
    std::erase_if(Pending, [&](const Draw& d) { return d.Cam == &camera; });
}

Vector2 HeadlessGraphics::WorldToScreen(const Camera& camera, Vector3 world) const {
    float h = static_cast<float>(std::max(1, ScreenHeight));
    float w = static_cast<float>(ScreenWidth);
    float half = camera.OrthoHalfHeight > 0 ? camera.OrthoHalfHeight : 1;
    // Takes the camera's own Aspect, where the GL backend uses the drawable's. With half height 5,
    // aspect 2, the camera at x = 3 and a screen 1600 wide, world x = 8 gives nx = 5 / 10 = 0.5
    // and so pixel 1200.
    float aspect = camera.Aspect > 0 ? camera.Aspect : 1;
    float nx = (world.x - camera.Position.x) / (half * aspect); // -1..1
    float ny = (world.y - camera.Position.y) / half;
    return {(nx * 0.5f + 0.5f) * w, (ny * 0.5f + 0.5f) * h};
}

void HeadlessGraphics::Present() {
    // After the swap Pending holds the frame before last, which the next line drops.
    LastFrame.swap(Pending);
    Pending.clear();
    ++FramesPresented;
}

// ---------------------------------------------------------------- audio

ClipId HeadlessAudio::CreateClip(std::string_view name, std::span<const float> samples, int sampleRate) {
    Clips.push_back({std::string(name), std::vector<float>(samples.begin(), samples.end()), sampleRate});
    return static_cast<ClipId>(Clips.size());
}

SourceId HeadlessAudio::CreateSource() {
    Sources.emplace_back();
    return static_cast<SourceId>(Sources.size());
}

HeadlessAudio::Source* HeadlessAudio::Find(SourceId id) {
    // The returned pointer is good only until CreateSource grows the vector.
    return id == 0 || id > Sources.size() ? nullptr : &Sources[id - 1];
}

const HeadlessAudio::Source* HeadlessAudio::Find(SourceId id) const {
    return id == 0 || id > Sources.size() ? nullptr : &Sources[id - 1];
}

void HeadlessAudio::SetClip(SourceId id, ClipId clip) {
    if (Source* s = Find(id)) {
        s->Clip = clip;
        // Changing the clip ends playback without logging a Stop.
        s->Playing = false;
    }
}

void HeadlessAudio::SetVolume(SourceId id, float volume) {
    if (Source* s = Find(id)) s->Volume = volume;
}

void HeadlessAudio::SetPitch(SourceId id, float pitch) {
    if (Source* s = Find(id)) s->Pitch = pitch;
}

void HeadlessAudio::SetLooping(SourceId id, bool looping) {
    if (Source* s = Find(id)) s->Looping = looping;
}

void HeadlessAudio::Play(SourceId id) {
    Source* s = Find(id);
    if (!s) return;
    // A source without a clip does not start, but the attempt is still counted and logged.
    s->Playing = s->Clip != 0;
    s->PlayedFor = 0;
    ++s->Plays;
    Record({Op::Play, id, s->Clip, s->Volume, s->Pitch});
}

void HeadlessAudio::Stop(SourceId id) {
    Source* s = Find(id);
    if (!s) return;
    s->Playing = false;
    Record({Op::Stop, id, s->Clip, s->Volume, s->Pitch});
}

void HeadlessAudio::Record(const Call& c) {
    if (Calls.size() >= MaxCalls) {
        // With a limit of 1000, the next call drops the oldest 500, leaves 501 entries and adds
        // 500 to DroppedCalls, so entries logged plus dropped still give the total.
        const size_t drop = Calls.size() / 2; // halves, so recording stays amortised O(1)
        Calls.erase(Calls.begin(), Calls.begin() + static_cast<std::ptrdiff_t>(drop));
        DroppedCalls += drop;
    }
    Calls.push_back(c);
}

bool HeadlessAudio::IsPlaying(SourceId id) const {
    const Source* s = Find(id);
    return s && s->Playing;
}

float HeadlessAudio::Volume(SourceId id) const {
    const Source* s = Find(id);
    return s ? s->Volume : 0;
}

void HeadlessAudio::Advance(double seconds) {
    for (Source& s : Sources) {
        if (!s.Playing) continue;
        s.PlayedFor += seconds;
        // A looping source, or one whose clip id is unknown, plays on until Stop or SetClip.
        if (s.Looping || s.Clip == 0 || s.Clip > Clips.size()) continue;
        const Clip& c = Clips[s.Clip - 1];
        double length = c.SampleRate > 0 ? double(c.Samples.size()) / c.SampleRate : 0;
        // The current pitch scales the whole time played: a clip of 2 seconds at pitch 2 ends
        // after 1 second. A pitch of 0 or below counts as 0, so a clip with samples does not end
        // by itself.
        if (s.PlayedFor * std::max(0.0f, s.Pitch) >= length) s.Playing = false;
    }
}

// ---------------------------------------------------------------- store

std::optional<std::string> HeadlessStore::Get(std::string_view key) const {
    auto it = Values.find(key);
    if (it == Values.end()) return std::nullopt;
    return it->second;
}

void HeadlessStore::Set(std::string_view key, std::string_view value) {
    Values.insert_or_assign(std::string(key), std::string(value));
}

void HeadlessStore::Remove(std::string_view key) {
    auto it = Values.find(key);
    if (it != Values.end()) Values.erase(it);
}

bool HeadlessStore::Flush() {
    // Failed attempts are counted too, and they leave Flushed at the last successful state.
    ++Flushes;
    if (FailWrites) return false;
    Flushed = Values;
    return true;
}

bool HeadlessStore::Update(std::string_view key, const Merge& merge) {
    // Values stands for what is stored: a test edits it to play another copy of the game.
    if (FailWrites) return Flush();
    // The merge sees the value held right now, or nullopt if the key is absent. With FailWrites
    // set it is not called and Values stays unchanged.
    Set(key, merge(Get(key)));
    return Flush();
}

// ---------------------------------------------------------------- frame

FrameEvents HeadlessPlatform::BeginFrame() {
    SystemState.LastFrame = FrameDelta;
    SystemState.Now += FrameDelta;
    // Sources age before the frame's own code runs, so a clip that ends within this step already
    // reads as stopped.
    AudioState.Advance(FrameDelta);
    GraphicsState.ScreenWidth = SystemState.Width;
    GraphicsState.ScreenHeight = SystemState.Height;
    FrameEvents e = NextEvents;
    // Queued events are delivered once.
    NextEvents = {};
    // Quit in SystemState is not reset here, so it is reported again on each frame while it stays
    // set.
    if (SystemState.Quit) e.Quit = true;
    return e;
}

void HeadlessPlatform::EndFrame() { GraphicsState.Present(); }

} // namespace Orvex::Platform::Headless
