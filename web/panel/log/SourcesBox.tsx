import { Globe } from "lucide-react";
import type { Citation } from "../../shell/commands";
import { useI18n } from "../../shell/I18nContext";
import { openableUrl } from "./linkFilter";
import { logTexts } from "./logTexts";

/** A link that only opens the addresses the shell's URL opener takes; anything else stays text. */
export function ExternalLink(props: { url: string; title?: string; className?: string; children: React.ReactNode; testId?: string }) {
  const href = openableUrl(props.url);
  if (href === null) {
    return (
      <span data-testid={props.testId} title={props.title} className={props.className}>
        {props.children}
      </span>
    );
  }
  return (
    <a data-testid={props.testId} href={href} target="_blank" rel="noopener noreferrer" title={props.title} className={props.className}>
      {props.children}
    </a>
  );
}

/** The numbered web sources of an answer and, under them, the search queries it used. */
export function SourcesBox({ citations, searchQueries }: { citations: readonly Citation[]; searchQueries?: readonly string[] }) {
  const { uiLang } = useI18n();
  const texts = logTexts(uiLang);
  return (
    <div
      data-testid="sources-box"
      className="mt-1.5 rounded-md px-2.5 py-2 font-mono text-[11px]"
      style={{ background: "rgba(0,212,255,0.06)", border: "1px solid rgba(0,212,255,0.18)" }}
    >
      <div className="mb-1 flex items-center gap-1 text-white/60">
        <Globe size={12} />
        <span>{texts.sources(citations.length)}</span>
      </div>
      <ol className="flex flex-col gap-0.5">
        {citations.map((c, i) => {
          const label = c.title ? c.title : c.url;
          return (
            <li key={i} className="flex min-w-0 gap-1">
              <span className="shrink-0 text-white/40">{i + 1}.</span>
              <ExternalLink
                testId="source-link"
                url={c.url}
                title={c.cited_text || c.title || c.url}
                className="min-w-0 truncate text-[rgba(0,212,255,0.9)] hover:underline"
              >
                {label}
              </ExternalLink>
            </li>
          );
        })}
      </ol>
      {searchQueries && searchQueries.length > 0 && (
        <div data-testid="search-queries" className="mt-1.5 border-t border-white/10 pt-1.5 break-words opacity-60">
          {texts.queries}
          {searchQueries.map((q) => `"${q}"`).join(" ")}
        </div>
      )}
    </div>
  );
}
