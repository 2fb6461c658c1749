// Construction of render objects and the tables of their vertex layouts.
#include "renderer/render_object.h"

CRenderObject::CRenderObject()
    : flags(0), vertexCount(0), indexCount(0), companion(nullptr), stride(0), alternatePath(0), drawVertexCount(0),
      drawIndexCount(0), layout(0), drawBatches(), envMapOrigin{0, 0, 0}, envMapLightDirection{0, 0, 0},
      lightSlot(-1), lightLevel(0), vertexRemap(nullptr), faceRemap(nullptr), compiler(nullptr), context(nullptr),
      parameterNames{}, lightSlots{}, currentFrame(-1), tweenFactor(0), borrowedShader(0), dynamic(0),
      tweenFrameA(-1), tweenFrameB(0), effect(nullptr), keptTextureCount(0), keptTextures{},
      lockedVertices(nullptr), lockedIndices(nullptr), vertexCopy(nullptr), indexCopy(nullptr),
      frameCopies(nullptr), frameBuffers(nullptr), frameCount(0), vertexBuffer(nullptr), indexBuffer(nullptr),
      device(nullptr)
{
}
