/*
 * Queues a frame's mesh draws and issues them in Render. Meshes and materials live in vectors and
 * their ids are index plus one, so 0 means none and a destroyed mesh leaves its slot empty.
 * Vertices go through WriteVertices, then CommitMesh, which unmaps or uploads them and sets how
 * many indices draw. DrawMesh keeps only the mesh id and the camera's address; Render orders
 * cameras by Depth and draws by Layer, and leaves the queue for DropFrame to clear. While the
 * context is lost the GL work is skipped, and the kept layouts and indices let RestoreContext
 * rebuild.
 */
#include "platform/gl/GlGraphics.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <new>
#include <string>

#include "platform/gl/Resources.h"

namespace Orvex::Platform::Gl {

namespace {

constexpr const char* DesktopPrefix = "#version 330 core\n";
constexpr const char* EsPrefix = "#version 300 es\nprecision highp float;\n";
// Map accepts only pointers with this same alignment, so a writer gets 16-byte aligned storage on
// either path.
constexpr std::align_val_t StagingAlign{16};

#ifdef __EMSCRIPTEN__
constexpr bool CanMap = false; // WebGL 2 has no buffer mapping
#else
constexpr bool CanMap = true;
#endif

// Stable and in place: std::stable_sort allocates a buffer on every call, and these lists are short.
template <class T, class Less>
void InsertionSort(std::vector<T>& v, Less less) {
    for (size_t i = 1; i < v.size(); ++i) {
        const T item = v[i];
        size_t j = i;
        // The strict comparison stops at an equal element, which keeps equal items in their given
        // order: layers 2, 1, 2 become 1, then the first 2, then the second.
        for (; j > 0 && less(item, v[j - 1]); --j) v[j] = v[j - 1];
        v[j] = item;
    }
}

GLuint Compile(GLenum stage, const char* prefix, std::string_view body) {
    GLuint s = glCreateShader(stage);
    const char* parts[2] = {prefix, body.data()};
    // Explicit lengths, because a string_view need not end in a null. The prefix goes first since
    // GLSL wants #version ahead of the code.
    const GLint lengths[2] = {static_cast<GLint>(std::string_view(prefix).size()), static_cast<GLint>(body.size())};
    glShaderSource(s, 2, parts, lengths);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (ok) return s;
    char log[2048] = {};
    glGetShaderInfoLog(s, sizeof log - 1, nullptr, log);
    std::fprintf(stderr, "orvex: the line shader's %s stage does not compile:\n%s\n",
                 stage == GL_VERTEX_SHADER ? "vertex" : "fragment", log);
    glDeleteShader(s);
    return 0;
}

} // namespace

void GlGraphics::AlignedDelete::operator()(std::byte* p) const { ::operator delete(p, StagingAlign); }

GlGraphics::GlGraphics(bool gles_) : gles(gles_), mapping(CanMap) {
    cameras.reserve(8);
    pending.reserve(64);
    order.reserve(16);
    batch.reserve(64);
}

GlGraphics::~GlGraphics() {
    // The GL names went with the context, so there is nothing left to delete.
    if (lost) return;
    for (Mesh& m : meshes)
        if (m.Alive) DeleteMesh(m);
    if (line.Handle) glDeleteProgram(line.Handle);
}

void GlGraphics::LoseContext() {
    lost = true;
    // The names died with the context; a later context may hand the same numbers out again.
    line = Program{};
    for (Mesh& m : meshes) {
        m.Vao = m.Vbo = m.Ebo = 0;
        // A mapping dies with its buffer; a write into staging can still be committed.
        if (m.Mapped) {
            // Closing the write makes the next WriteVertices fetch new storage instead of
            // returning the dead pointer. A commit before that uploads nothing.
            m.Mapped = nullptr;
            m.Writing = false;
        }
    }
}

void GlGraphics::SetMapping(bool on) { mapping = on && CanMap; }

bool GlGraphics::RestoreContext() {
    // With a live context nothing is rebuilt; the answer just tells whether the program that the
    // materials need exists.
    if (!lost) return materials.empty() || line.Handle != 0;
    lost = false;
    line = Program{};
    lineFailed = false;
    for (Mesh& m : meshes)
        if (m.Alive) {
            BuildMesh(m);
            // The new vertex buffer has no defined contents, and a commit made while lost may have
            // left a count here.
            m.IndexCount = 0;
        }
    return materials.empty() || BuildLineProgram();
}

void GlGraphics::SetDrawableSize(int w, int h) {
    width = std::max(0, w);
    height = std::max(0, h);
}

float GlGraphics::Aspect() const {
    // Clamping both sides to 1 keeps the aspect finite and above zero for an empty drawable;
    // Render draws nothing at such a size anyway.
    return static_cast<float>(std::max(1, width)) / static_cast<float>(std::max(1, height));
}

bool GlGraphics::BuildLineProgram() {
    if (line.Handle) return true;
    if (lineFailed) return false;
    // Reporting success lets CreateMaterial hand out ids while the context is lost; RestoreContext
    // then does the real build and reports its result.
    if (lost) return true; // built on restore
    const char* prefix = gles ? EsPrefix : DesktopPrefix;
    GLuint vs = Compile(GL_VERTEX_SHADER, prefix, Resources::LineVertexShader());
    GLuint fs = Compile(GL_FRAGMENT_SHADER, prefix, Resources::LineFragmentShader());
    GLuint p = 0;
    // If either stage failed, p stays 0 and the other stage is still deleted below.
    if (vs && fs) {
        p = glCreateProgram();
        glAttachShader(p, vs);
        glAttachShader(p, fs);
        // Fixed locations for hosts whose GLSL ignores layout qualifiers on inputs.
        glBindAttribLocation(p, 0, "aPos");
        glBindAttribLocation(p, 1, "aColor");
        glBindAttribLocation(p, 2, "aUv");
        glLinkProgram(p);
        GLint ok = 0;
        glGetProgramiv(p, GL_LINK_STATUS, &ok);
        if (!ok) {
            char log[2048] = {};
            glGetProgramInfoLog(p, sizeof log - 1, nullptr, log);
            std::fprintf(stderr, "orvex: the line shader does not link:\n%s\n", log);
            glDeleteProgram(p);
            p = 0;
        }
    }
    // A shader attached to the linked program is only marked for deletion here and goes when the
    // program does.
    if (vs) glDeleteShader(vs);
    if (fs) glDeleteShader(fs);
    if (!p) {
        // Remembered so that further CreateMaterial calls fail at once instead of compiling and
        // logging again; RestoreContext clears it for the new context.
        lineFailed = true;
        return false;
    }
    line.Handle = p;
    line.ViewProj = glGetUniformLocation(p, "uViewProj");
    return true;
}

MaterialId GlGraphics::CreateMaterial(std::string_view shaderName) {
    if (shaderName != "OrvexLine") {
        std::fprintf(stderr, "orvex: no shader named \"%.*s\"\n", static_cast<int>(shaderName.size()),
                     shaderName.data());
        return 0;
    }
    if (!BuildLineProgram()) return 0;
    materials.push_back(0);
    return static_cast<MaterialId>(materials.size());
}

GlGraphics::Mesh* GlGraphics::Find(MeshId id) {
    // The pointer returned below is into the vector, so it must not be kept across CreateMesh,
    // which may move the elements. Mapped and staging memory stay where they are.
    if (id == 0 || id > meshes.size() || !meshes[id - 1].Alive) return nullptr;
    return &meshes[id - 1];
}

const GlGraphics::Mesh* GlGraphics::Find(MeshId id) const { return const_cast<GlGraphics*>(this)->Find(id); }

MeshId GlGraphics::CreateMesh(std::string_view, const VertexLayout& layout, int vertexCapacity,
                               std::span<const uint32_t> indices) {
    Mesh m;
    m.VertexCapacity = std::max(0, vertexCapacity);
    m.Stride = std::max(0, layout.Stride);
    m.IndexCapacity = static_cast<int>(indices.size());
    m.Layout = layout;
    m.Indices.assign(indices.begin(), indices.end());

    // An index past the vertex buffer would make the GPU read outside it: such indices draw vertex 0.
    const auto bad = [&](uint32_t i) { return i >= static_cast<uint32_t>(m.VertexCapacity); };
    if (std::any_of(m.Indices.begin(), m.Indices.end(), bad)) {
        std::fprintf(stderr, "orvex: mesh indices beyond its %d vertices were replaced by 0\n", m.VertexCapacity);
        std::replace_if(m.Indices.begin(), m.Indices.end(), bad, 0u);
    }

    // While the context is lost the mesh is only recorded; RestoreContext builds it because Alive
    // is set.
    if (!lost) BuildMesh(m);
    m.Alive = true;
    meshes.push_back(std::move(m));
    return static_cast<MeshId>(meshes.size());
}

void GlGraphics::BuildMesh(Mesh& m) {
    const std::span<const uint32_t> use = m.Indices;
    const VertexLayout& layout = m.Layout;
    glGenVertexArrays(1, &m.Vao);
    glGenBuffers(1, &m.Vbo);
    glGenBuffers(1, &m.Ebo);
    // The vertex array object records the element buffer binding and, through
    // glVertexAttribPointer, the buffer bound to GL_ARRAY_BUFFER. So it is bound before both
    // buffers and unbound at the end, before other code can change its element binding.
    glBindVertexArray(m.Vao);
    glBindBuffer(GL_ARRAY_BUFFER, m.Vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.VertexCapacity) * m.Stride, nullptr, GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.Ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(use.size_bytes()), use.data(), GL_STATIC_DRAW);
    for (GLuint i = 0; i < layout.Attributes.size(); ++i) {
        const VertexAttribute& a = layout.Attributes[i];
        // A skipped attribute still uses up its location. Entry i feeds location i, so the
        // layout's order has to match the locations bound in BuildLineProgram: aPos 0, aColor 1,
        // aUv 2.
        if (a.Components <= 0) continue;
        glEnableVertexAttribArray(i);
        glVertexAttribPointer(i, std::min(a.Components, 4), GL_FLOAT, GL_FALSE, m.Stride,
                              reinterpret_cast<const void*>(static_cast<uintptr_t>(a.Offset)));
    }
    glBindVertexArray(0);
}

void GlGraphics::DeleteMesh(Mesh& m) {
    if (m.Mapped) Unmap(m);
    glDeleteVertexArrays(1, &m.Vao);
    glDeleteBuffers(1, &m.Vbo);
    glDeleteBuffers(1, &m.Ebo);
}

std::byte* GlGraphics::Map(Mesh& m) {
    const size_t bytes = static_cast<size_t>(m.VertexCapacity) * static_cast<size_t>(m.Stride);
    // An empty buffer returns here, before the failure path, so it does not switch mapping off for
    // the other meshes.
    if (!mapping || lost || bytes == 0) return nullptr;
#ifdef __EMSCRIPTEN__
    return nullptr;
#else
    glBindBuffer(GL_ARRAY_BUFFER, m.Vbo);
    // The invalidate bit lets the driver rename the storage only when last frame's draw still reads it.
    // Orphaning with glBufferData as well made llvmpipe allocate and page in the whole buffer every frame.
    void* p = glMapBufferRange(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes),
                               GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT);
    if (p && reinterpret_cast<uintptr_t>(p) % 16 == 0) return static_cast<std::byte*>(p);
    // A mapping that is not 16-byte aligned is given back and counts as a failure too.
    if (p)
        glUnmapBuffer(GL_ARRAY_BUFFER);
    else
        glGetError(); // the failed map's error must not be blamed on the frame
    // One failure is enough to know: the copy path from now on, without an error every frame.
    mapping = false;
    std::fprintf(stderr, "orvex: vertex buffers cannot be mapped here; uploading from a copy instead\n");
    return nullptr;
#endif
}

bool GlGraphics::Unmap(Mesh& m) {
    m.Mapped = nullptr;
#ifdef __EMSCRIPTEN__
    return true;
#else
    glBindBuffer(GL_ARRAY_BUFFER, m.Vbo);
    return glUnmapBuffer(GL_ARRAY_BUFFER) == GL_TRUE;
#endif
}

std::span<std::byte> GlGraphics::WriteVertices(MeshId id) {
    Mesh* m = Find(id);
    if (!m) return {};
    const size_t bytes = static_cast<size_t>(m->VertexCapacity) * static_cast<size_t>(m->Stride);
    // Stays 0 until CommitMesh, so a mesh whose write is open draws nothing.
    m->IndexCount = 0; // the old contents are gone
    if (m->Mapped) return {m->Mapped, bytes};
    // Mapping is tried only when a write opens. A second call during the same write returns the
    // same storage, mapped or staging, so bytes already written are not left behind in the other
    // one.
    if (!m->Writing) {
        m->Writing = true;
        m->Mapped = Map(*m);
        if (m->Mapped) return {m->Mapped, bytes};
    }
    if (bytes == 0) return {};
    if (!m->Staging) m->Staging.reset(static_cast<std::byte*>(::operator new(bytes, StagingAlign)));
    return {m->Staging.get(), bytes};
}

void GlGraphics::CommitMesh(MeshId id, int vertexCount, int indexCount) {
    Mesh* m = Find(id);
    if (!m) return;
    // Without an open write nothing is uploaded and only the index count changes.
    vertexCount = m->Writing ? std::clamp(vertexCount, 0, m->VertexCapacity) : 0;
    m->Writing = false;
    m->IndexCount = std::clamp(indexCount, 0, m->IndexCapacity);
    if (m->Mapped) {
        // GL may drop a mapped buffer's contents (a display mode change, say): nothing to draw then.
        if (!Unmap(*m)) m->IndexCount = 0;
        return;
    }
    // The index count set above may stand while the context is lost, because RestoreContext sets
    // it back to 0.
    if (vertexCount == 0 || lost || !m->Staging) return;
    glBindBuffer(GL_ARRAY_BUFFER, m->Vbo);
    // Just the bytes used, into the buffer made at creation: orphaning it first allocated and cleared the
    // whole capacity every frame (a browser zero-fills it). The buffer stays full size, so every index in range.
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vertexCount) * m->Stride, m->Staging.get());
}

void GlGraphics::DrawMesh(MeshId id, MaterialId material, const Camera& camera, int layer) {
    if (!Find(id) || material == 0 || material > materials.size()) return;
    // The camera is kept by address and read in Render, so it must live until DropFrame or
    // RemoveCamera. The index count is read in Render as well, so a commit made after this call
    // still counts.
    pending.push_back({id, material, &camera, layer});
}

void GlGraphics::DestroyMesh(MeshId id) {
    Mesh* m = Find(id);
    // Slots are not reused: the id stays dead, and draws already queued for it are skipped in
    // Render when Find returns null.
    if (!m) return;
    if (!lost) DeleteMesh(*m);
    *m = Mesh{}; // frees the staging array too
}

void GlGraphics::AddCamera(const Camera& camera) {
    if (std::find(cameras.begin(), cameras.end(), &camera) == cameras.end()) cameras.push_back(&camera);
}

void GlGraphics::RemoveCamera(const Camera& camera) {
    cameras.erase(std::remove(cameras.begin(), cameras.end(), &camera), cameras.end());
    // A removed camera may be destroyed before the frame ends; its draws must not outlive it.
    pending.erase(std::remove_if(pending.begin(), pending.end(), [&](const Draw& d) { return d.Cam == &camera; }),
                  pending.end());
}

// Orthographic, with no rotation: x and y are scaled about the camera's position, and z from Near
// to Far maps to -1..1. With half height 5, aspect 2 and the camera at x = 3, sx is 0.1 and m[12]
// is -0.3, so world x = 13 gives 1.3 - 0.3 = 1, the right edge. With camera z = -10, Near 0.5 and
// Far 100.5, sz is 0.02 and m[14] is -0.81, so z = -9.5 lands on -1 and z = 90.5 on 1.
void GlGraphics::ViewProjection(const Camera& c, float m[16]) const {
    const float h = c.OrthoHalfHeight > 0 ? c.OrthoHalfHeight : 1.0f;
    const float sx = 1.0f / (h * Aspect());
    const float sy = 1.0f / h;
    const float depth = c.Far > c.Near ? c.Far - c.Near : 1.0f;
    const float sz = 2.0f / depth;
    std::fill(m, m + 16, 0.0f);
    m[0] = sx;
    m[5] = sy;
    m[10] = sz;
    m[12] = -sx * c.Position.x;
    m[13] = -sy * c.Position.y;
    m[14] = -sz * (c.Position.z + c.Near) - 1.0f;
    m[15] = 1.0f;
}

Vector2 GlGraphics::WorldToScreen(const Camera& camera, Vector3 world) const {
    float m[16];
    ViewProjection(camera, m);
    const float nx = m[0] * world.x + m[12];
    const float ny = m[5] * world.y + m[13];
    // Pixels count from the bottom left with y upwards. In a drawable 1600 wide, nx = 0 gives 800
    // and nx = 1 gives 1600; points out of view are not clamped.
    return {(nx * 0.5f + 0.5f) * static_cast<float>(width), (ny * 0.5f + 0.5f) * static_cast<float>(height)};
}

void GlGraphics::Render() {
    if (width <= 0 || height <= 0 || lost) return;
    // Drawing from a mapped buffer is a GL error, and a half-written mesh is no picture: end such writes unseen.
    for (const Draw& d : pending) {
        // Only meshes queued this frame are ended here; an open write to a mesh that is not drawn
        // goes on.
        Mesh* m = Find(d.Mesh);
        if (!m || !m->Writing) continue;
        if (m->Mapped) Unmap(*m);
        m->Writing = false;
        m->IndexCount = 0;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);

    order.assign(cameras.begin(), cameras.end());
    for (const Draw& d : pending)
        if (std::find(order.begin(), order.end(), d.Cam) == order.end()) order.push_back(d.Cam);
    // Cameras of equal Depth keep the order they were registered in, with unregistered ones after
    // them in order of first draw.
    InsertionSort(order, [](const Camera* a, const Camera* b) { return a->Depth < b->Depth; });
    if (order.empty()) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        return;
    }

    for (const Camera* cam : order) {
        GLbitfield mask = 0;
        // The cameras share one framebuffer, so a later one with ClearColor wipes what the earlier
        // ones drew; an overlay camera must leave it off.
        if (cam->ClearColor) {
            glClearColor(cam->Background.r, cam->Background.g, cam->Background.b, cam->Background.a);
            mask |= GL_COLOR_BUFFER_BIT;
        }
        if (cam->ClearDepth) mask |= GL_DEPTH_BUFFER_BIT;
        if (mask) glClear(mask);

        batch.clear();
        for (const Draw& d : pending)
            if (d.Cam == cam) batch.push_back(d);
        // Tested after the clear, so a camera without draws, or a frame without a line program,
        // still clears.
        if (batch.empty() || !line.Handle) continue;
        InsertionSort(batch, [](const Draw& a, const Draw& b) { return a.Layer < b.Layer; });
        float vp[16];
        ViewProjection(*cam, vp);
        glUseProgram(line.Handle);
        glUniformMatrix4fv(line.ViewProj, 1, GL_FALSE, vp);
        for (const Draw& d : batch) {
            const Mesh* m = Find(d.Mesh);
            if (!m || m->IndexCount == 0) continue;
            glBindVertexArray(m->Vao);
            // The null pointer is an offset of 0 into the element buffer held by the bound vertex
            // array.
            glDrawElements(GL_TRIANGLES, m->IndexCount, GL_UNSIGNED_INT, nullptr);
        }
    }
    glBindVertexArray(0);
    glUseProgram(0);
}

} // namespace Orvex::Platform::Gl
