#pragma once
// IGraphics on an OpenGL 3.3 core or GLES 3.0 context (WebGL 2 in the browser),
// shared by the desktop (sdl/) and browser (web/) backends. Needs the context
// current for its whole life, except while it is lost (LoseContext to
// RestoreContext), when no GL call is made at all.
//
// Lines are drawn the way the line shader expects: additive blending
// (GL_ONE, GL_ONE), no depth test, no culling. Cameras are drawn in depth
// order; draws to a camera that was never registered are drawn too, in the
// same order. Draws of an unknown mesh or material are dropped at once, and
// RemoveCamera drops the camera's draws of this frame.
//
// WriteVertices maps the whole vertex buffer where GL can (desktop GL and GLES),
// invalidating but never re-allocating it, so vertices are written straight into
// the driver's memory; on WebGL, while the context is lost, or when mapping fails
// it hands out a CPU staging array owned by the mesh (made once) of which CommitMesh
// uploads just the vertices used. Vertex buffers keep their full size for good. A mesh drawn while its write is
// still open draws nothing at Render, and Render ends that write: the storage
// must be asked for again.

#include "platform/gl/Gl.h"

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/Platform.h"

namespace Orvex::Platform::Gl {

class GlGraphics final : public IGraphics {
public:
    /// `gles`: the context is GLES 3.0, so shaders get the ES version line.
    explicit GlGraphics(bool gles);
    ~GlGraphics() override;
    GlGraphics(const GlGraphics&) = delete;
    GlGraphics& operator=(const GlGraphics&) = delete;

    /// The drawable's size in pixels, set by the platform before drawing.
    void SetDrawableSize(int width, int height);
    /// Clears and draws every camera and this frame's meshes into the current framebuffer.
    void Render();
    /// Forgets this frame's draws.
    void DropFrame() { pending.clear(); }
    /// Column-major view-projection of `camera` at this drawable's aspect.
    void ViewProjection(const Camera& camera, float out[16]) const;

    /// The context is gone with every object in it. Until RestoreContext no GL call is
    /// made; every call still answers, and ids made meanwhile are built on restore.
    /// Storage that WriteVertices had mapped is gone too; writes into staging go on.
    void LoseContext();
    /// A fresh context is current: rebuilds the line program and every live mesh, with
    /// the same ids. Vertices did not survive, so each mesh draws nothing until its next
    /// CommitMesh. False when the line program does not build again.
    bool RestoreContext();
    bool ContextLost() const { return lost; }
    /// Off: every write goes through the staging array, as on the web. Always off there.
    void SetMapping(bool on);
    bool Mapping() const { return mapping; }

    MaterialId CreateMaterial(std::string_view shaderName) override;
    MeshId CreateMesh(std::string_view name, const VertexLayout& layout, int vertexCapacity,
                      std::span<const uint32_t> indices) override;
    std::span<std::byte> WriteVertices(MeshId mesh) override;
    void CommitMesh(MeshId mesh, int vertexCount, int indexCount) override;
    void DrawMesh(MeshId mesh, MaterialId material, const Camera& camera, int layer) override;
    void DestroyMesh(MeshId mesh) override;
    void AddCamera(const Camera& camera) override;
    void RemoveCamera(const Camera& camera) override;
    /// Uses the drawable's aspect, as drawing does.
    Vector2 WorldToScreen(const Camera& camera, Vector3 world) const override;

private:
    struct AlignedDelete {
        void operator()(std::byte* p) const;
    };
    struct Mesh {
        GLuint Vao = 0, Vbo = 0, Ebo = 0;
        int VertexCapacity = 0, IndexCapacity = 0, IndexCount = 0, Stride = 0;
        VertexLayout Layout{};
        std::vector<uint32_t> Indices; ///< as uploaded, for rebuilding after a lost context
        std::unique_ptr<std::byte[], AlignedDelete> Staging; ///< capacity × stride, made on first need
        std::byte* Mapped = nullptr; ///< the vertex buffer's mapping while a write into it is open
        bool Writing = false;        ///< WriteVertices since the last commit (mapped or into Staging)
        bool Alive = false;
    };
    struct Draw {
        MeshId Mesh;
        MaterialId Material;
        const Camera* Cam;
        int Layer;
    };
    struct Program {
        GLuint Handle = 0;
        GLint ViewProj = -1;
    };

    Mesh* Find(MeshId id);
    const Mesh* Find(MeshId id) const;
    std::byte* Map(Mesh& m);
    /// False when GL says the contents were lost while mapped.
    bool Unmap(Mesh& m);
    bool BuildLineProgram();
    void BuildMesh(Mesh& m);
    void DeleteMesh(Mesh& m);
    float Aspect() const;

    bool gles;
    int width = 1, height = 1;
    Program line;
    bool lineFailed = false;
    bool lost = false;
    bool mapping = true;
    std::vector<int> materials; ///< MaterialId n uses program materials[n - 1] (0: the line program)
    std::vector<Mesh> meshes;   ///< MeshId n is meshes[n - 1]
    std::vector<const Camera*> cameras;
    std::vector<Draw> pending;
    std::vector<const Camera*> order; ///< scratch, reserved
    std::vector<Draw> batch;          ///< scratch, reserved
};

} // namespace Orvex::Platform::Gl
