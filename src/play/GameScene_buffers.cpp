// The play scene's off-screen buffers: the world is drawn by a camera into
// the first buffer; its sprite reaches the window either directly or
// through the "Combine" shader into a second buffer whose sprite does.
#include <cmath>

#include "fx/Lens.h"
#include "play/Game.h"
#include "play/GameScene.h"
#include "play/GameScene_local.h"
#include "look/Kit_display.h"
#include "base/Kit_log.h"
#include "look/Kit_nodes.h"
#include "look/Sprites.h"
#include "play/Tick.h"
#include "renderer/GXFrameBuffer.h"
#include "renderer/GXGLProgramState.h"
#include "renderer/GXTexture2D.h"
#include "runtime/GXDirector.h"
#include "scene/GXCamera.h"
#include "scene/GXLayer.h"

using gx::experimental::FrameBuffer;
using gx::experimental::RenderTarget;
using gx::experimental::RenderTargetDepthStencil;

namespace {

// Keeps one or two off-screen pictures of the world, each with a camera that draws into it and a
// sprite that shows it. createBuffers fills the records through makeBuffer and, with two, chains
// the first sprite into the second buffer; resetBuffers tears them down and builds them anew. The
// functions share these records, and a set frameBuffer marks a record as made. The main scene must
// exist before createBuffers runs, since cameras and sprites become its children.
GameScene::Buffer fbos[2];

// Two buffers unless the graphics are set to performance.
int bufferCount()
{
    // The default false counts as 0, so without a stored setting there are two buffers.
    return Game::getIntSetting("graphicsPerformance", false) == 0 ? 2 : 1;
}

// One record's buffer, camera and display sprite; false when GL refused
// the buffer's texture (the record then stays without a buffer).
bool makeBuffer(int i, const gx::Size& window, const gx::Size& size)
{
    GameScene::Buffer& record = fbos[i];
    // Flags are bits matched against a node's camera mask: record 0's camera draws nodes with bit
    // 2, record 1's those with bit 4.
    record.cameraFlag = i == 1 ? 4 : 2;
    record.width = static_cast<int>(std::lround(size.width));
    record.height = static_cast<int>(std::lround(size.height));
    const auto width = static_cast<unsigned>(record.width);
    const auto height = static_cast<unsigned>(record.height);

    RenderTarget* colour = RenderTarget::create(width, height, gx::Texture2D::PixelFormat::RGBA8888);
    if (colour == nullptr) {
        Kit::log("GameScene: no texture for frame buffer %d (%dx%d)", i + 1, record.width, record.height);
        return false;
    }
    auto* buffer = new FrameBuffer();
    buffer->init(static_cast<uint8_t>(i + 1), width, height);
    buffer->setClearColor(gx::Color4F(0, 0, 0, 0));
    colour->getTexture()->setAliasTexParameters();
    buffer->attachRenderTarget(colour);
    buffer->attachDepthStencilTarget(RenderTargetDepthStencil::create(width, height));
    // The reference from new is kept until destroyBuffers releases it. The camera and sprite below
    // are released at once, because the scene holds them; the record only points at them.
    record.frameBuffer = buffer;

    auto* camera = new gx::Camera();
    camera->initDefault();
    camera->setCameraFlag(static_cast<unsigned short>(record.cameraFlag));
    camera->setDepth(-1);
    camera->setFrameBufferObject(buffer);
    GameSceneLocal::mainScene->addChild(camera);
    camera->release();
    record.camera = camera;

    auto* sprite = new Sprite();
    sprite->initWithTexture(colour->getTexture());
    // GL fills a render target from the bottom row up, so the picture would stand on its head
    // without the flip.
    sprite->setFlippedY(true);
    sprite->setAnchorPoint(gx::Vec2(0.5f, 0.5f));
    sprite->setPosition(window.width / 2, window.height / 2);
    GameSceneLocal::mainScene->addChild(sprite);
    sprite->release();
    record.sprite = sprite;
    return true;
}

}  // namespace

void GameScene::createBuffers()
{
    const gx::Size window = gx::Director::getInstance()->getWinSize();
    const gx::Size size = Kit::getFramebufferSize();
    const int n = bufferCount();
    const int64_t before = Kit::getMemoryUsage();
    for (int i = 0; i < n; ++i) {
        // A record already made is left as it is, so a new window size or setting needs
        // resetBuffers. If the second buffer fails, the first sprite keeps its mask and goes on
        // reaching the window directly.
        if (fbos[i].frameBuffer != nullptr || !makeBuffer(i, window, size)) {
            continue;
        }
        if (i == 0) {
            _cameras = {fbos[0].sprite};
            GameSceneLocal::lastCameraFlag = 2;
        } else {
            // The first buffer's picture now goes through the full-screen
            // shader into this one.
            Sprite* first = fbos[0].sprite;
            if (first != nullptr) {
                // Mask 4 is the second record's flag: only that camera draws the first sprite now,
                // so it no longer appears in the window itself.
                first->setCameraMask(4, true);
                Kit::setShader(first, "Combine");
                if (gx::GLProgramState* state = Kit::getShader("Combine")) {
                    // One texel in texture coordinates: a 1280 by 720 framebuffer gives 1/1280 and
                    // 1/720.
                    state->setUniformVec2("pixel", gx::Vec2(1 / size.width, 1 / size.height));
                }
            }
            _cameras = {fbos[1].sprite};
            GameSceneLocal::lastCameraFlag = 4;
        }
    }
    if (fbos[0].sprite != nullptr) {
        // The screen effects redraw the world's picture over the scene.
        Lens::createRenderTexture(fbos[0].sprite->getTexture());
    }
    Kit::log("[%d] %d fbos, %ldk before, %ldk after", Tick::getTick(), n, static_cast<long>(before / 1024),
             static_cast<long>(Kit::getMemoryUsage() / 1024));
}

void GameSceneLocal::destroyBuffers()
{
    for (GameScene::Buffer& record : fbos) {
        for (gx::Node* node : {static_cast<gx::Node*>(record.camera), static_cast<gx::Node*>(record.sprite)}) {
            if (node != nullptr) {
                node->removeFromParentAndCleanup(true);
            }
        }
        if (record.frameBuffer != nullptr) {
            record.frameBuffer->release();
            record.frameBuffer = nullptr;
        }
        // A blank record lets createBuffers make this buffer again.
        record = GameScene::Buffer();
    }
    GameScene::_cameras.clear();
}

void GameScene::resetBuffers()
{
    // New sprites start visible, so the old state is read before the sprites go and put back
    // afterwards. showBuffers sets both sprites alike, so the first speaks for both.
    const bool shown = fbos[0].sprite != nullptr && fbos[0].sprite->isVisible();
    GameSceneLocal::destroyBuffers();
    if (GameSceneLocal::mainScene != nullptr) {
        createBuffers();
        GameSceneLocal::showBuffers(shown);
    }
}

void GameSceneLocal::showBuffers(bool shown)
{
    for (GameScene::Buffer& record : fbos) {
        if (record.sprite != nullptr) {
            record.sprite->setVisible(shown);
        }
    }
}

const GameScene::Buffer& GameScene::getBuffer(int i)
{
    // Indexes other than 1 give the first record. Its pointers are null while no buffer is made.
    return fbos[i == 1 ? 1 : 0];
}

uint16_t GameScene::getLastCameraFlag()
{
    return GameSceneLocal::lastCameraFlag;
}
