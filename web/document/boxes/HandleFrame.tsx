// The eight resize handles of a selected box. Their look is one element carrying the shared
// bitmaps (through a class of the page's sheet); over it lie eight transparent places with the
// handles' sizes, pointer shapes and presses. Inline styles hold only what moves.
import { memo, type PointerEvent as ReactPointerEvent, type Ref } from "react";
import { translate } from "./boxPlace";
import { useTx } from "../../shell/I18nContext";
import { HANDLE_PLACES, HANDLES_CLASS } from "./boxPaint";
import type { HandleKind } from "./patchRules";
import { boxTexts } from "./texts";

type PressHandle = (e: ReactPointerEvent<Element>, kind: HandleKind) => void;

/** The eight places; their actions keep their identity, so a moving frame leaves them untouched. */
const HandlePlaces = memo(function HandlePlaces(props: { onPress: PressHandle }) {
  const tx = useTx();
  const title = (kind: HandleKind) =>
    kind.length === 2 ? boxTexts.cornerHandle(tx) : kind === "n" || kind === "s" ? boxTexts.topBottomHandle(tx) : boxTexts.sideHandle(tx);
  return HANDLE_PLACES.map((place) => (
    <div
      key={place.kind}
      data-handle={place.kind}
      className={`qorvel-handle qorvel-handle-${place.kind}`}
      title={title(place.kind)}
      onPointerDown={(e) => props.onPress(e, place.kind)}
      onClick={(e) => e.stopPropagation()}
      onDoubleClick={(e) => e.stopPropagation()}
    />
  ));
});

export function HandleFrame(props: {
  left: number;
  top: number;
  width: number;
  height: number;
  /** The shared bitmaps are in the page's sheet; without them each place draws its own handle. */
  painted: boolean;
  /** The frame's element, for a drag that moves it without a render. */
  frameRef?: Ref<HTMLDivElement>;
  onPress: PressHandle;
}) {
  return (
    <div
      ref={props.frameRef}
      data-handles=""
      className={`qorvel-handles ${props.painted ? HANDLES_CLASS : "qorvel-handles-plain"}`}
      style={{ transform: translate(props.left, props.top), width: `${props.width}px`, height: `${props.height}px` }}
    >
      <HandlePlaces onPress={props.onPress} />
    </div>
  );
}
