// Presentation calls of the device: Present, the back buffer and the gamma ramp. The swap chain
// does the work; the device keeps its GL state cache true afterwards.
#include "d3d8_device.h"
#include "d3d8_swap_chain.h"

namespace d3d8 {

HRESULT Device::Present(const RECT*, const RECT*, HWND, const RGNDATA*) {
  if (condition_ != DeviceCondition::kOperational) return D3DERR_DEVICELOST;
  ++presents_;
  // presents_ counts from 1 and includes the failing call, so a loseEvery_ of 3 fails calls 3, 6
  // and 9. Calls made while the device is lost return above and are not counted.
  if (presents_ == loseAtPresent_ || (loseEvery_ != 0 && presents_ % loseEvery_ == 0)) {
    condition_ = DeviceCondition::kLost;
    lostByEnvironment_ = true;
    lostPolls_ = 0;
    return D3DERR_DEVICELOST;
  }
  context_->Bind();
  // The scissor test also clips clears and blits, so a leftover rectangle could cut the presented
  // picture. Going through gl_ keeps the cached value true.
  gl_.Enable(GL_SCISSOR_TEST, false);
  int width = 0, height = 0;
  if (context_->WindowSize(&width, &height)) {
    if (swapChain_->Present(0, width, height, true)) ForgetGlState();
    context_->Swap();
  } else {
    if (swapChain_->PresentToFront()) ForgetGlState();
    glFlush();
  }
  return D3D_OK;
}

void Device::ForgetGlState() {
  glUseProgram(0);  // a program in use would win over the pipelines draws bind
  glBindVertexArray(vao_);
  glBindSampler(0, samplers_[0]);
  glBindSampler(1, samplers_[1]);
  gl_.Forget();
  lastProgram_ = nullptr;
  framebufferBound_ = false;
  targetDirty_ = programDirty_ = true;
  fixedDirty_ = kDirtyAll;
  texturesStale_ |= 3;
}

HRESULT Device::GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE, IDirect3DSurface8** surface) {
  if (!surface) return D3DERR_INVALIDCALL;
  *surface = nullptr;
  if (index >= params_.BackBufferCount) return D3DERR_INVALIDCALL;
  // Each accepted index yields the same surface. The added reference belongs to the caller, who
  // must release it.
  Surface* back = swapChain_->backBuffer();
  back->AddRef();
  *surface = back;
  return D3D_OK;
}

void Device::SetGammaRamp(DWORD, const D3DGAMMARAMP* ramp) {
  if (ramp) swapChain_->SetGammaRamp(*ramp);
}

void Device::GetGammaRamp(D3DGAMMARAMP* ramp) {
  if (ramp) *ramp = swapChain_->gammaRamp();
}

}  // namespace d3d8
