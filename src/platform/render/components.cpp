// The field lists of the render components.
#include "platform/render/render.h"
#include "platform/services/quote.h"

namespace sr {

void MeshRenderer::Describe(Fields<MeshRenderer>& f) {
  f.Add("shape", &MeshRenderer::shape)
      .Asset("mesh", &MeshRenderer::mesh, "mesh")
      .Add("color", &MeshRenderer::color)
      .Add("emission", &MeshRenderer::emission)
      .Add("glass", &MeshRenderer::glass)
      .Check([](MeshRenderer& m, std::vector<std::string>& p) {
        // Keep these names in step with ShapeMesh: one it does not know yields no mesh, and
        // CollectMesh then skips the object. A set mesh wins, so shape goes unchecked.
        if (!m.mesh && m.shape != "box" && m.shape != "pane" && m.shape != "plane" && m.shape != "sphere")
          p.push_back("shape: " + QuoteName(m.shape) + " is not one of box, pane, plane, sphere");
      });
}

void Light::Describe(Fields<Light>& f) {
  // Direction is in the object's own space; WalkWorld rotates and normalizes it, ignoring lengths
  // up to 0.0001.
  f.Add("color", &Light::color).Add("intensity", &Light::intensity).Add("direction", &Light::direction);
}

}  // namespace sr
