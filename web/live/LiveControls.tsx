// The live-mode row of the work panel: the live-mode switch and the capture button side by side,
// and under them, in live mode while the current page has boxes, the toggle that hides them.
import { Camera, Eye, EyeOff, Radio } from "lucide-react";
import { useShallow } from "zustand/react/shallow";
import { useTx } from "../shell/I18nContext";
import { useAppStore } from "../shell/store";
import { boxesToggleTexts, captureButtonTexts, liveButtonTexts, say } from "./liveTexts";

const rowButton =
  "flex flex-1 items-center justify-center gap-1.5 rounded-md px-2 py-2 text-[12px] font-semibold text-white shadow transition-opacity disabled:cursor-not-allowed disabled:opacity-40";

export function LiveControls() {
  const tx = useTx();
  const s = useAppStore(
    useShallow((state) => ({
      scanOn: state.scanOn,
      locked: state.busy || state.translating,
      boxesHidden: state.boxesHidden,
      hasBoxes: state.currentPageId !== null && (state.pageItemsMap[state.currentPageId]?.length ?? 0) > 0,
      handleLiveModeClick: state.handleLiveModeClick,
      handleCaptureClick: state.handleCaptureClick,
      toggleBoxesHidden: state.toggleBoxesHidden,
    })),
  );

  return (
    <div data-testid="live-controls" className="flex flex-col gap-1.5">
      <div className="flex gap-1.5">
        <button
          type="button"
          data-testid="live-mode-button"
          aria-pressed={s.scanOn}
          title={say(tx, s.scanOn ? liveButtonTexts.tipOn : liveButtonTexts.tipOff)}
          disabled={s.locked}
          onClick={() => void s.handleLiveModeClick()}
          className={rowButton}
          style={{
            background: s.scanOn
              ? "linear-gradient(135deg, rgba(239,68,68,0.9), rgba(185,28,28,0.9))"
              : "linear-gradient(135deg, rgba(6,182,212,0.85), rgba(14,116,144,0.85))",
          }}
        >
          <Radio size={14} />
          {say(tx, s.scanOn ? liveButtonTexts.labelOn : liveButtonTexts.labelOff)}
        </button>
        <button
          type="button"
          data-testid="capture-button"
          title={say(tx, captureButtonTexts.tip)}
          disabled={s.locked}
          onClick={() => void s.handleCaptureClick()}
          className={rowButton}
          style={{ background: "linear-gradient(135deg, rgba(139,92,246,0.9), rgba(109,40,217,0.9))" }}
        >
          <Camera size={14} />
          {say(tx, captureButtonTexts.label)}
        </button>
      </div>
      {s.scanOn && s.hasBoxes && (
        <button
          type="button"
          data-testid="boxes-toggle"
          aria-pressed={s.boxesHidden}
          title={say(tx, s.boxesHidden ? boxesToggleTexts.tipHidden : boxesToggleTexts.tipShown)}
          onClick={s.toggleBoxesHidden}
          className="flex w-full items-center justify-center gap-1.5 rounded-md border px-2 py-1.5 text-[11px] font-semibold transition-colors"
          style={
            s.boxesHidden
              ? { borderColor: "rgba(255,255,255,0.15)", background: "rgba(255,255,255,0.05)", color: "rgba(255,255,255,0.55)" }
              : { borderColor: "rgba(34,211,238,0.5)", background: "rgba(34,211,238,0.14)", color: "rgba(165,243,252,0.95)" }
          }
        >
          {s.boxesHidden ? <EyeOff size={13} /> : <Eye size={13} />}
          {say(tx, s.boxesHidden ? boxesToggleTexts.labelHidden : boxesToggleTexts.labelShown)}
        </button>
      )}
    </div>
  );
}
