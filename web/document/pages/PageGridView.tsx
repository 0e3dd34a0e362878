import { memo, useCallback, useLayoutEffect, useMemo, useRef } from "react";
import { LayoutGrid, X } from "lucide-react";
import { useTx } from "../../shell/I18nContext";
import type { DocPage, UploadedFile } from "../model/records";
import { groupRuns } from "../model/documentOps";
import type { PictureCache } from "./thumbnailCache";
import { useThumbnailPicture, useThumbnails } from "./useThumbnails";
import { ThumbnailFace, thumbnailFrameStyle } from "./ThumbnailFace";

export interface PageGridViewProps {
  pages: DocPage[];
  uploadedFiles: UploadedFile[];
  currentPageId: string | null;
  /** Makes the page current and returns to the viewer. */
  onSelectPage: (pageId: string) => void;
  onClose: () => void;
  onDeletePage: (pageId: string) => void;
}

const THUMBNAILS = { scale: 0.4, logTag: "[Grid pdf render]" };

/** All shown pages as tiles, in the viewer's place. */
export function PageGridView({ pages, uploadedFiles, currentPageId, onSelectPage, onClose, onDeletePage }: PageGridViewProps) {
  const tx = useTx();
  const pictures = useThumbnails(pages, THUMBNAILS);
  const groups = useMemo(() => groupRuns(pages, uploadedFiles), [pages, uploadedFiles]);
  // The tiles keep the same handlers while the callers' change, so that a tile is drawn again only
  // when its own page or picture changes.
  const handlers = useRef({ onSelectPage, onDeletePage });
  useLayoutEffect(() => {
    handlers.current = { onSelectPage, onDeletePage };
  });
  const select = useCallback((pageId: string) => handlers.current.onSelectPage(pageId), []);
  const remove = useCallback((pageId: string) => handlers.current.onDeletePage(pageId), []);
  return (
    <div data-testid="page-grid" className="h-full w-full overflow-y-auto text-white">
      <div className="sticky top-0 z-10 flex items-center gap-2 border-b border-white/5 bg-[rgba(10,13,18,0.95)] px-4 py-2 font-mono text-[11px]">
        <LayoutGrid size={14} className="text-cyan-300" />
        <span data-testid="grid-title" className="font-semibold">
          {tx(`전체 페이지 미리보기 · ${pages.length}장`, `All pages preview · ${pages.length}`, `全ページプレビュー · ${pages.length} 枚`)}
        </span>
        <span className="text-white/40">{tx("페이지 클릭 → 작업 모드로 진입", "Click a page → enter work mode", "ページクリック → 作業モードに入る")}</span>
        <button
          data-testid="grid-close"
          className="ml-auto rounded px-2 py-0.5 text-white/70 hover:bg-white/10 hover:text-white"
          title={tx("그리드 뷰 닫기 (작업 모드로 복귀)", "Close grid (back to work mode)", "グリッドを閉じる (作業モードへ)")}
          onClick={onClose}
        >
          {tx("닫기", "Close", "閉じる")}
        </button>
      </div>
      <div className="flex flex-col gap-[20px] p-4">
        {groups.map((group) => (
          <div key={group.key} data-testid="grid-group">
            <div className="mb-2 font-mono text-[11px] text-white/80">
              {group.file?.name}
              <span className="text-white/40"> · {group.pages.length}p</span>
            </div>
            <div className="grid gap-[12px]" style={{ gridTemplateColumns: "repeat(auto-fill, minmax(140px, 1fr))" }}>
              {group.pages.map((page) => (
                <GridTile
                  key={page.id}
                  page={page}
                  fileName={group.file?.name ?? ""}
                  pictures={pictures}
                  current={page.id === currentPageId}
                  onSelectPage={select}
                  onDeletePage={remove}
                />
              ))}
            </div>
          </div>
        ))}
      </div>
    </div>
  );
}

/** One tile; drawn again only when its own picture, page or state changes. */
const GridTile = memo(function GridTile(props: {
  page: DocPage;
  fileName: string;
  pictures: PictureCache;
  current: boolean;
  onSelectPage: (pageId: string) => void;
  onDeletePage: (pageId: string) => void;
}) {
  const { page, fileName: name, current, onSelectPage, onDeletePage } = props;
  const tx = useTx();
  const picture = useThumbnailPicture(props.pictures, page.id);
  return (
    <div
      data-testid="grid-tile"
      data-page-id={page.id}
      data-current={current}
      className="group relative aspect-[3/4] cursor-pointer overflow-hidden rounded-md bg-black/40 transition-transform duration-150 hover:scale-[1.03]"
      style={thumbnailFrameStyle(current, 12)}
      title={tx(`${name} · ${page.pageNumInFile}p — 클릭하여 작업`, `${name} · ${page.pageNumInFile}p — click to work`, `${name} · ${page.pageNumInFile}p — クリックして作業`)}
      onClick={() => onSelectPage(page.id)}
      onContextMenu={(e) => {
        e.preventDefault();
        onDeletePage(page.id);
      }}
    >
      <ThumbnailFace
        picture={picture}
        pictureTestId="grid-picture"
        placeholder={tx("로딩…", "Loading…", "読込中…")}
        pageNum={page.pageNumInFile}
        look="grid"
      />
      <button
        data-testid="grid-delete"
        className="absolute right-1 top-1 hidden rounded bg-black/70 p-0.5 text-white/70 hover:text-red-300 group-hover:block"
        title={tx("이 페이지 삭제", "Delete this page", "このページを削除")}
        onClick={(e) => {
          e.stopPropagation();
          onDeletePage(page.id);
        }}
      >
        <X size={12} />
      </button>
    </div>
  );
});
