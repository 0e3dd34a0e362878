/** The whole content of the window "overlay": a transparent layer that never takes the pointer. */
export function OverlayLayer() {
  return <div data-testid="overlay-layer" className="pointer-events-none fixed inset-0 select-none bg-transparent" />;
}
