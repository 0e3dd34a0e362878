import { useEffect, useState } from "react";
import { motion } from "motion/react";
import { useTx } from "../shell/I18nContext";
import { overlayHintTexts, say } from "./liveTexts";

/** How long the hint shows after the layer is first drawn. */
export const OVERLAY_HINT_MS = 3500;

/**
 * The whole content of the window "overlay": a transparent layer that never takes the pointer.
 * The page loads at the program's start while the window is still hidden, so the hint has
 * usually gone before docking first shows the window.
 */
export function OverlayLayer() {
  const tx = useTx();
  const [hint, setHint] = useState(true);
  useEffect(() => {
    const timer = setTimeout(() => setHint(false), OVERLAY_HINT_MS);
    return () => clearTimeout(timer);
  }, []);

  return (
    <div data-testid="overlay-layer" className="pointer-events-none fixed inset-0 select-none bg-transparent">
      {hint && (
        <div className="flex h-full w-full items-center justify-center">
          <motion.div
            data-testid="overlay-hint"
            initial={{ opacity: 0 }}
            animate={{ opacity: 1 }}
            transition={{ duration: 0.3 }}
            className="rounded-lg px-4 py-3 text-center"
            style={{
              background: "rgba(0,212,255,0.18)",
              border: "1.5px dashed rgba(0,212,255,0.7)",
              color: "rgba(165,243,252,0.95)",
              boxShadow: "0 0 30px rgba(0,212,255,0.25)",
            }}
          >
            <div className="text-[12px] font-bold">{say(tx, overlayHintTexts.first)}</div>
            <div className="text-[10px]" style={{ opacity: 0.8 }}>
              {say(tx, overlayHintTexts.second)}
            </div>
          </motion.div>
        </div>
      )}
    </div>
  );
}
