import { useState, type KeyboardEvent } from "react";
import { useAppStore } from "../store";
import { dialogOfKind, type OpenDialogOf } from "./dialogSlice";
import { useTx } from "../I18nContext";
import { DialogFrame, DialogTitle } from "./DialogFrame";
import { rangeEnd, rangeSummary } from "./setupRange";

/** Which file and which pages of it a batch translation covers. */
export function TranslateSetupDialog() {
  const setup = useAppStore((s) => dialogOfKind(s.openDialog, "translateSetup"));
  // The form selects the files while it is open only: a component that stays mounted keeps its
  // previous render in React's copy, and the files in it (a PDF's bytes) after they were cleared.
  return setup === null ? null : <TranslateSetupForm setup={setup} />;
}

function TranslateSetupForm({ setup }: { setup: OpenDialogOf<"translateSetup"> }) {
  const tx = useTx();
  const files = useAppStore((s) => s.uploadedFiles);
  const chooseFile = useAppStore((s) => s.setupChooseFile);
  const setRange = useAppStore((s) => s.setupSetRange);
  const answer = useAppStore((s) => s.answerSetup);
  // What is typed into the page fields, until it is committed (leaving the field, Enter, start).
  const [draft, setDraft] = useState<{ from: string | null; to: string | null }>({ from: null, to: null });

  const chosen = files.find((f) => f.id === setup.selectedFileId);
  const max = chosen?.pageCount ?? 1;
  const fromPage = draft.from === null ? setup.fromPage : rangeEnd(draft.from, max);
  const toPage = draft.to === null ? setup.toPage : rangeEnd(draft.to, max);
  const { count, minutes, canStart } = rangeSummary(fromPage, toPage, chosen !== undefined);
  const commit = () => {
    if (draft.from !== null || draft.to !== null) setRange(fromPage, toPage);
    setDraft({ from: null, to: null });
  };
  const setRangeNow = (from: number, to: number) => {
    setDraft({ from: null, to: null });
    setRange(from, to);
  };
  const commitOnEnter = (e: KeyboardEvent) => {
    if (e.key === "Enter") commit();
  };
  const c = setup.currentPageInFile;
  const field = "w-16 rounded-md border border-white/15 bg-black/40 px-2 py-1 text-center text-white outline-none";

  return (
    <DialogFrame testId="setup-dialog" onDismiss={() => answer(false)} minWidth={380} maxWidth={460} border="rgba(167,139,250,0.45)">
      <DialogTitle>{tx("번역 설정", "Translate setup", "翻訳設定")}</DialogTitle>
      <div className="font-mono text-[11px] text-white/80">
        {files.length > 1 && (
          <div className="mb-3">
            <div className="mb-1">{tx("어떤 파일을 번역할까요?", "Which file to translate?", "どのファイルを翻訳しますか？")}</div>
            <div className="max-h-[180px] overflow-y-auto rounded-md border border-white/10">
              {files.map((file) => {
                const on = file.id === setup.selectedFileId;
                return (
                  <button
                    key={file.id}
                    data-testid="setup-file"
                    className="flex w-full items-center gap-2 px-2 py-1.5 text-left hover:bg-white/5"
                    onClick={() => {
                      setDraft({ from: null, to: null });
                      chooseFile(file.id);
                    }}
                  >
                    <span
                      data-on={on}
                      className="inline-block h-3 w-3 shrink-0 rounded-full border"
                      style={{ borderColor: "rgba(167,139,250,0.9)", background: on ? "rgba(167,139,250,0.9)" : "transparent" }}
                    />
                    <span className="min-w-0 flex-1 truncate">{file.name}</span>
                    <span className="text-white/50">{tx(`${file.pageCount}장`, `${file.pageCount}p`, `${file.pageCount} 枚`)}</span>
                  </button>
                );
              })}
            </div>
          </div>
        )}
        <div className="mb-1">
          {tx("페이지 범위", "Page range", "ページ範囲")}{" "}
          <span className="text-white/50">{tx(`(총 ${max}장)`, `(${max} pages total)`, `(全 ${max} ページ)`)}</span>
        </div>
        <div className="flex items-center gap-2">
          <input
            data-testid="setup-from"
            type="number"
            min={1}
            max={max}
            className={field}
            value={draft.from ?? setup.fromPage}
            onChange={(e) => setDraft({ ...draft, from: e.target.value })}
            onBlur={commit}
            onKeyDown={commitOnEnter}
          />
          <span>~</span>
          <input
            data-testid="setup-to"
            type="number"
            min={1}
            max={max}
            className={field}
            value={draft.to ?? setup.toPage}
            onChange={(e) => setDraft({ ...draft, to: e.target.value })}
            onBlur={commit}
            onKeyDown={commitOnEnter}
          />
          <button data-testid="setup-all" className="rounded-md border border-white/15 px-2 py-1 hover:bg-white/5" onClick={() => setRangeNow(1, max)}>
            {tx("전체", "All", "全て")}
          </button>
          <button
            data-testid="setup-current"
            className="rounded-md border border-white/15 px-2 py-1 hover:bg-white/5"
            title={tx(`현재 활성 페이지 (${c})만 번역`, `Translate only the current page (${c})`, `現在のアクティブページ (${c}) のみ翻訳`)}
            onClick={() => setRangeNow(c, c)}
          >
            {tx(`현재 (${c})`, `Current (${c})`, `現在 (${c})`)}
          </button>
        </div>
        <div data-testid="setup-summary" className="mt-3 text-white/60">
          {tx(`선택: ${count}장 · 예상 ~${minutes}분`, `Selected: ${count} pages · ~${minutes} min`, `選択: ${count} 枚 · 推定 ~${minutes} 分`)}
        </div>
      </div>
      <div className="mt-4 flex justify-end gap-2 font-mono text-[11px]">
        <button data-testid="setup-cancel" className="rounded-md border border-white/15 px-3 py-1.5 text-white/70 hover:bg-white/5" onClick={() => answer(false)}>
          {tx("취소", "Cancel", "キャンセル")}
        </button>
        <button
          data-testid="setup-start"
          disabled={!canStart}
          className="rounded-md px-3 py-1.5 font-semibold text-white disabled:cursor-not-allowed disabled:opacity-40"
          style={{ background: "rgba(139,92,246,0.85)" }}
          onClick={() => {
            commit();
            answer(true);
          }}
        >
          {tx(`${count}장 번역 시작`, `Translate ${count} pages`, `${count} 枚翻訳開始`)}
        </button>
      </div>
    </DialogFrame>
  );
}
