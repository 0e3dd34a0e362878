// The pause between hiding the viewer's controls and grabbing the screen. The capture reads what
// the compositor shows, not the page: three animation frames let the page paint without the
// controls, and the 80 ms after them cover the compositor putting that frame on the screen.
export const CAPTURE_FRAMES = 3;
export const CAPTURE_AFTER_FRAMES_MS = 80;

function nextFrame(): Promise<void> {
  return new Promise((resolve) => requestAnimationFrame(() => resolve()));
}

export const captureWait = {
  /** Replaceable in tests that run without animation frames. */
  async settle(): Promise<void> {
    for (let i = 0; i < CAPTURE_FRAMES; i += 1) await nextFrame();
    await new Promise<void>((resolve) => setTimeout(resolve, CAPTURE_AFTER_FRAMES_MS));
  },
};
