// What is drawn over the page picture, on one Konva stage with one layer, from bottom to top: the
// marked regions, the shape being drawn, the rubber band and the re-translation areas. Nothing on it
// takes pointer events: the viewer follows the pointer itself. The stage covers only the part of the
// page in view and follows the scroll, so a zoomed page costs no canvas larger than the area; with
// nothing to draw there is no stage at all.
import type { RefObject } from "react";
import { Ellipse, Layer, Line, Rect as KonvaRect, Stage } from "react-konva";
import type { DraftShape, MarkedRegion, Rect, RubberBand } from "./geometry";
import { useVisiblePart } from "./useVisiblePart";

const REGION_STROKE = "rgba(0,212,255,0.95)";
const REGION_FILL = "rgba(0,212,255,0.08)";
const DRAFT_STROKE = "rgba(0,212,255,0.6)";

export const BAND_COLOURS = {
  area: { stroke: "rgba(251,191,36,0.98)", fill: "rgba(251,191,36,0.10)" },
  rect: { stroke: "rgba(34,211,238,0.98)", fill: "rgba(34,211,238,0.10)" },
  select: { stroke: "rgba(167,139,250,0.95)", fill: "rgba(167,139,250,0.08)" },
} as const;

export interface ViewerStageProps {
  width: number;
  height: number;
  scale: number;
  regions: readonly MarkedRegion[];
  draft: DraftShape | null;
  band: RubberBand | null;
  /** Drawn only in partial re-translation mode (the caller passes none otherwise). */
  areas: readonly Rect[];
  /** The viewer's scroll area and the stage's element, to find the part in view. */
  scroller: RefObject<HTMLElement | null>;
  stageBox: RefObject<HTMLElement | null>;
}

function Shape({ shape, scale, draft }: { shape: MarkedRegion | DraftShape; scale: number; draft: boolean }) {
  const stroke = draft ? DRAFT_STROKE : REGION_STROKE;
  const strokeWidth = draft ? 1.5 : 2;
  if (shape.kind === "pen") {
    return (
      <Line
        points={(shape.points ?? []).map((v) => v * scale)}
        stroke={stroke}
        strokeWidth={strokeWidth}
        lineJoin="round"
        lineCap="round"
        listening={false}
      />
    );
  }
  const x = Math.min(shape.x, shape.x + shape.w) * scale;
  const y = Math.min(shape.y, shape.y + shape.h) * scale;
  const w = Math.abs(shape.w) * scale;
  const h = Math.abs(shape.h) * scale;
  const paint = {
    stroke,
    strokeWidth,
    fill: draft ? undefined : REGION_FILL,
    dash: draft ? [4, 3] : undefined,
    listening: false,
  };
  if (shape.kind === "circle") return <Ellipse x={x + w / 2} y={y + h / 2} radiusX={w / 2} radiusY={h / 2} {...paint} />;
  return <KonvaRect x={x} y={y} width={w} height={h} {...paint} />;
}

export function ViewerStage(props: ViewerStageProps) {
  const empty = props.regions.length === 0 && props.draft === null && props.band === null && props.areas.length === 0;
  return empty ? null : <VisibleStage {...props} />;
}

function VisibleStage({ width, height, scale, regions, draft, band, areas, scroller, stageBox }: ViewerStageProps) {
  const part = useVisiblePart(scroller, stageBox, width, height);
  if (part === null) return null;
  return (
    <Stage width={part.w} height={part.h} listening={false} className="pointer-events-none absolute" style={{ left: part.x, top: part.y }}>
      <Layer x={-part.x} y={-part.y} listening={false}>
        {regions.map((region) => (
          <Shape key={region.id} shape={region} scale={scale} draft={false} />
        ))}
        {draft !== null && <Shape shape={draft} scale={scale} draft />}
        {band !== null && (
          <KonvaRect
            x={Math.min(band.x, band.x + band.w) * scale}
            y={Math.min(band.y, band.y + band.h) * scale}
            width={Math.abs(band.w) * scale}
            height={Math.abs(band.h) * scale}
            stroke={BAND_COLOURS[band.mode].stroke}
            fill={BAND_COLOURS[band.mode].fill}
            strokeWidth={1.8}
            dash={[5, 4]}
            listening={false}
          />
        )}
        {areas.map((area, i) => (
          <KonvaRect
            key={i}
            x={area.x * scale}
            y={area.y * scale}
            width={area.w * scale}
            height={area.h * scale}
            stroke="rgba(251,191,36,0.98)"
            strokeWidth={2}
            fill="rgba(251,191,36,0.16)"
            listening={false}
          />
        ))}
      </Layer>
    </Stage>
  );
}
