// A scene on the software device of an 800 x 600 form, with the device's call trace at hand.
#pragma once

#include "device/texture.h"
#include "device/zq_vexel.h"
#include "platform/d3d9/adapter_settings.h"
#include "platform/d3d9/call_trace.h"
#include "platform/vcl/forms.h"
#include "scene/frame.h"
#include "scene/rendering_queue.h"
#include "scene/scene.h"
#include "tests/support/vexel_form.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

class SceneFixture : public ::testing::Test {
protected:
  void SetUp() override {
    AppScope = std::make_unique<vcl::ApplicationScope>();
    d3d9::ResetAdapterSettings();
    ConfigureAdapter(d3d9::Settings());
    const support::VexelForm made = support::MakeVexelForm(800, 600);
    Form = made.form;
    Vexel = made.vexel;
    ASSERT_NE(Vexel->Device, nullptr);
    Scene = std::make_unique<TPVScene>(Vexel, "");
  }

  void TearDown() override {
    d3d9::TakeTrace();
    // A queue flushed on its own leaves its last texture bound (the scene's frame unbinds it),
    // and a bound texture holds the device.
    if (Vexel->Device)
      Vexel->Device->SetTexture(0, nullptr);
    Textures.clear();
    Scene.reset();
    Form->Free();
    d3d9::ResetAdapterSettings();
    AppScope.reset();
  }

  // A change of the adapter before the device is made.
  virtual void ConfigureAdapter(d3d9::AdapterSettings &) {}

  TZQTexture *MakeTexture(UINT Width = 4, UINT Height = 4) {
    auto texture =
        std::make_unique<TZQTexture>(Vexel, AlphaTextureFormats, 0, D3DPOOL_MANAGED, 1, "");
    texture->SetSize(Width, Height);
    Textures.push_back(std::move(texture));
    return Textures.back().get();
  }

  // How the trace names a texture when it is bound.
  std::string BindLine(TZQTexture *Texture) {
    const bool wasTracing = d3d9::Tracing();
    std::vector<std::string> before = wasTracing ? d3d9::TakeTrace() : std::vector<std::string>{};
    d3d9::StartTrace();
    Vexel->Device->SetTexture(0, Texture ? Texture->Texture : nullptr);
    const std::string line = d3d9::TakeTrace().at(0);
    if (Vexel->Device)
      Vexel->Device->SetTexture(0, nullptr);
    if (wasTracing) {
      d3d9::StartTrace();
      for (const std::string &earlier : before)
        d3d9::TraceNote(earlier);
    }
    return line;
  }

  // The colour channels of the back buffer's pixels that are not black, as (x, y) bounds and a
  // count; the device is cleared to black first by ClearToBlack.
  struct LitArea {
    int Left = 0, Top = 0, Right = 0, Bottom = 0; // right and bottom exclusive
    int Count = 0;
  };

  void ClearToBlack() { Scene->Clear(D3DCLEAR_TARGET, ARGB(255, 0, 0, 0), 1, 0); }

  LitArea LitPixels() {
    LitArea area{800, 600, 0, 0, 0};
    IDirect3DSurface9 *surface = Vexel->GetBackBuffer(0);
    D3DLOCKED_RECT locked{};
    if (!surface || surface->LockRect(&locked, nullptr, D3DLOCK_READONLY) != D3D_OK)
      return {};
    for (int y = 0; y < 600; ++y) {
      const auto *row = reinterpret_cast<const std::uint32_t *>(
          static_cast<const char *>(locked.pBits) + static_cast<std::ptrdiff_t>(y) * locked.Pitch);
      for (int x = 0; x < 800; ++x) {
        if ((row[x] & 0xFFFFFFu) == 0)
          continue;
        ++area.Count;
        area.Left = std::min(area.Left, x), area.Top = std::min(area.Top, y);
        area.Right = std::max(area.Right, x + 1), area.Bottom = std::max(area.Bottom, y + 1);
      }
    }
    surface->UnlockRect();
    return area;
  }

  static std::array<TPVVertex, 4> Corners(float Width = 10, float Height = 10) {
    const D3DCOLOR white = ARGB(255, 255, 255, 255);
    return {PVVertex(0, 0, white, 0, 0), PVVertex(Width, 0, white, 1, 0),
            PVVertex(0, Height, white, 0, 1), PVVertex(Width, Height, white, 1, 1)};
  }

  std::unique_ptr<vcl::ApplicationScope> AppScope;
  // Trace lines of the software device. An expected line ending in "*" matches any line that
  // starts with what comes before it.
  static std::string RenderState(const std::string &State, DWORD Value) {
    return "SetRenderState(" + State + ", " + std::to_string(Value) + ")";
  }
  static std::string StageState(const std::string &State, DWORD Value) {
    return "SetTextureStageState(0, " + State + ", " + std::to_string(Value) + ")";
  }
  static std::string SetSampler(const std::string &State, DWORD Value) {
    return "SetSamplerState(0, " + State + ", " + std::to_string(Value) + ")";
  }
  static std::string GetSampler(const std::string &State) {
    return "GetSamplerState(0, " + State + ")*";
  }
  static std::string NoTextureBound() { return "SetTexture(0, null)"; }
  static std::string SpriteFormat() { return "SetFVF(0x1C4)"; }
  static std::string DrawQuad() { return "DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, 32)"; }
  static std::string ReadTransform(const std::string &State) {
    return "GetTransform(" + State + "*";
  }

  // The fixed block every flush starts with.
  static std::vector<std::string> OpeningBlock() {
    return {ReadTransform("D3DTS_PROJECTION"),        NoTextureBound(),
            RenderState("D3DRS_SPECULARENABLE", 1),   RenderState("D3DRS_LIGHTING", 1),
            RenderState("D3DRS_FILLMODE", 3),         RenderState("D3DRS_WRAP0", 0),
            RenderState("D3DRS_ALPHABLENDENABLE", 0), RenderState("D3DRS_ZENABLE", 1),
            RenderState("D3DRS_ZWRITEENABLE", 1),     StageState("D3DTSS_COLORARG1", 2),
            StageState("D3DTSS_COLORARG2", 0),        StageState("D3DTSS_COLOROP", 4),
            StageState("D3DTSS_ALPHAARG1", 2),        StageState("D3DTSS_ALPHAARG2", 0),
            StageState("D3DTSS_ALPHAOP", 4)};
  }

  static std::vector<std::string> Joined(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto &part : parts)
      all.insert(all.end(), part.begin(), part.end());
    return all;
  }

  static void ExpectTrace(const std::vector<std::string> &Expected,
                          const std::vector<std::string> &Actual) {
    auto matches = [](const std::string &expected, const std::string &actual) {
      if (!expected.empty() && expected.back() == '*')
        return actual.starts_with(expected.substr(0, expected.size() - 1));
      return actual == expected;
    };
    const std::size_t common = std::min(Expected.size(), Actual.size());
    for (std::size_t i = 0; i < common; ++i)
      EXPECT_TRUE(matches(Expected[i], Actual[i]))
          << "call " << i << ": expected " << Expected[i] << ", got " << Actual[i];
    EXPECT_EQ(Expected.size(), Actual.size()) << "number of calls";
  }

  TForm *Form = nullptr;
  TZQVexel *Vexel = nullptr; // owned by the form
  std::unique_ptr<TPVScene> Scene;
  std::vector<std::unique_ptr<TZQTexture>> Textures;
};
