import { Image as ImageIcon } from "lucide-react";
import type { LensMatch } from "../../shell/commands";
import { imageSrc, shownHost } from "./linkFilter";
import { ExternalLink } from "./SourcesBox";

/** The first twelve similar-image matches as square tiles linking to their pages. */
export function LensTiles({ matches }: { matches: readonly LensMatch[] }) {
  return (
    <div data-testid="lens-tiles" className="mt-1.5 grid grid-cols-3 gap-1.5">
      {matches.slice(0, 12).map((m, i) => {
        const caption = m.source || shownHost(m.link) || "";
        const price = m.price ? `${m.currency ?? ""}${m.price}` : "";
        const thumbnail = imageSrc(m.thumbnail);
        return (
          <ExternalLink
            key={i}
            testId="lens-tile"
            url={m.link}
            title={`${m.title} — ${m.source}`}
            className="group relative block aspect-square overflow-hidden rounded-md border border-white/10 bg-white/[0.04]"
          >
            {thumbnail ? (
              <img src={thumbnail} alt="" className="h-full w-full object-cover" loading="lazy" referrerPolicy="no-referrer" />
            ) : (
              <span className="flex h-full w-full items-center justify-center text-white/30">
                <ImageIcon size={20} />
              </span>
            )}
            <span className="pointer-events-none absolute inset-x-0 bottom-0 flex flex-col bg-gradient-to-t from-black/85 to-transparent px-1.5 pt-4 pb-1 font-mono text-[10px] text-white opacity-0 transition-opacity group-hover:opacity-100">
              <span className="truncate">{caption}</span>
              {price && <span>{price}</span>}
            </span>
          </ExternalLink>
        );
      })}
    </div>
  );
}
