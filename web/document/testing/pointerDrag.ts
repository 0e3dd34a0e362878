type ActFlag = { IS_REACT_ACT_ENVIRONMENT?: boolean };

/**
 * Drags with the pointer from the middle of `from` to the middle of `to` in small steps, the way a
 * hand does, so the drag library sees the activation distance pass and the target under the pointer.
 */
export async function pointerDrag(from: Element, to: Element, steps = 12): Promise<void> {
  const a = from.getBoundingClientRect();
  const b = to.getBoundingClientRect();
  const start = { x: a.left + a.width / 2, y: a.top + a.height / 2 };
  const end = { x: b.left + b.width / 2, y: b.top + b.height / 2 };
  const init = (x: number, y: number): PointerEventInit => ({
    bubbles: true,
    cancelable: true,
    composed: true,
    clientX: x,
    clientY: y,
    pointerId: 1,
    pointerType: "mouse",
    isPrimary: true,
    button: 0,
    buttons: 1,
  });
  const frame = () => new Promise((r) => requestAnimationFrame(() => r(null)));
  // The drag library re-renders between moves; inside act() those renders would wait for the end.
  const flag = globalThis as ActFlag;
  const wasAct = flag.IS_REACT_ACT_ENVIRONMENT;
  flag.IS_REACT_ACT_ENVIRONMENT = false;
  try {
    await drag(from, start, end, steps, init, frame);
  } finally {
    flag.IS_REACT_ACT_ENVIRONMENT = wasAct;
  }
}

async function drag(
  from: Element,
  start: { x: number; y: number },
  end: { x: number; y: number },
  steps: number,
  init: (x: number, y: number) => PointerEventInit,
  frame: () => Promise<unknown>,
) {
  from.dispatchEvent(new PointerEvent("pointerdown", init(start.x, start.y)));
  for (let i = 1; i <= steps; i++) {
    const x = start.x + ((end.x - start.x) * i) / steps;
    const y = start.y + ((end.y - start.y) * i) / steps;
    document.dispatchEvent(new PointerEvent("pointermove", init(x, y)));
    await frame();
  }
  document.dispatchEvent(new PointerEvent("pointerup", { ...init(end.x, end.y), buttons: 0 }));
  await frame();
}
