// The extracted-items list of the current page, wired to the root store: the items slice for
// every change, the boxes slice for the opacities and the box tool.
import { useCallback } from "react";
import { useAppStore } from "../../shell/store";
import type { PageItem } from "../model/records";
import { ExtractList } from "./ExtractList";
import { toggleItemVisibility } from "./listRules";

const NO_ITEMS: PageItem[] = [];

export function PageExtractList({
  toolsAvailable = false,
  onItemDoubleClick,
}: {
  toolsAvailable?: boolean;
  /** A row's double-click; by default it shows or hides the row's box. */
  onItemDoubleClick?: (id: string) => void;
}) {
  const items = useAppStore((s) => (s.currentPageId === null ? NO_ITEMS : (s.pageItemsMap[s.currentPageId] ?? NO_ITEMS)));
  const setItems = useAppStore((s) => s.setItems);
  const boxOpacity = useAppStore((s) => s.boxOpacity);
  const textOpacity = useAppStore((s) => s.textOpacity);
  const opacityLinked = useAppStore((s) => s.opacityLinked);
  const toolMode = useAppStore((s) => s.extractToolMode);
  const setBoxOpacity = useAppStore((s) => s.setBoxOpacity);
  const setTextOpacity = useAppStore((s) => s.setTextOpacity);
  const setOpacityLinked = useAppStore((s) => s.setOpacityLinked);
  const setToolMode = useAppStore((s) => s.setExtractToolMode);
  const onItemsChange = useCallback((update: (current: PageItem[]) => PageItem[]) => setItems(update), [setItems]);
  const toggleVisibility = useCallback((id: string) => setItems((current) => toggleItemVisibility(current, id)), [setItems]);
  return (
    <ExtractList
      items={items}
      onItemsChange={onItemsChange}
      onItemDoubleClick={onItemDoubleClick ?? toggleVisibility}
      boxOpacity={boxOpacity}
      textOpacity={textOpacity}
      onBoxOpacityChange={setBoxOpacity}
      onTextOpacityChange={setTextOpacity}
      opacityLinked={opacityLinked}
      onOpacityLinkedChange={setOpacityLinked}
      toolMode={toolMode}
      onToolModeChange={setToolMode}
      toolsAvailable={toolsAvailable}
    />
  );
}
