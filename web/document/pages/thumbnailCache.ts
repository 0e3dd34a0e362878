// What the thumbnails of a view show of their own page, with listeners per page: a new picture, or
// a new current page, wakes only the thumbnails concerned, not the whole view.

/** Listeners by page id. */
class PageListeners {
  private readonly listeners = new Map<string, Set<() => void>>();

  /** Calls `listener` whenever `pageId` is notified; answers the unsubscribe. */
  subscribe(pageId: string, listener: () => void): () => void {
    let set = this.listeners.get(pageId);
    if (!set) {
      set = new Set();
      this.listeners.set(pageId, set);
    }
    set.add(listener);
    return () => {
      set.delete(listener);
      if (set.size === 0 && this.listeners.get(pageId) === set) this.listeners.delete(pageId);
    };
  }

  notify(pageId: string) {
    const set = this.listeners.get(pageId);
    if (set) for (const listener of [...set]) listener();
  }
}

/** The pictures a view has made, page id to picture. */
export class PictureCache {
  private readonly pictures = new Map<string, string>();
  private readonly listeners = new PageListeners();
  private readonly unseen = new Set<string>();
  private flushing = false;
  private seenAny = false;

  /**
   * With `schedule`, the listeners of new pictures hear of them together when it calls back (the
   * first picture at once), so a view that gets many pictures quickly is drawn fewer times.
   */
  constructor(private readonly schedule?: (flush: () => void) => void) {}

  get(pageId: string): string | undefined {
    return this.pictures.get(pageId);
  }

  has(pageId: string): boolean {
    return this.pictures.has(pageId);
  }

  get size(): number {
    return this.pictures.size;
  }

  set(pageId: string, picture: string): void {
    this.pictures.set(pageId, picture);
    if (!this.schedule || !this.seenAny) {
      this.seenAny = true;
      this.notify(pageId);
      return;
    }
    this.unseen.add(pageId);
    if (this.flushing) return;
    this.flushing = true;
    this.schedule(() => {
      this.flushing = false;
      const ids = [...this.unseen];
      this.unseen.clear();
      for (const id of ids) this.notify(id);
    });
  }

  /** Calls `listener` whenever the picture of `pageId` changes; answers the unsubscribe. */
  subscribe(pageId: string, listener: () => void): () => void {
    return this.listeners.subscribe(pageId, listener);
  }

  /** Forgets the pictures of pages that are no longer in the document. */
  keepOnly(pageIds: ReadonlySet<string>): void {
    for (const pageId of [...this.pictures.keys()]) {
      if (pageIds.has(pageId)) continue;
      this.pictures.delete(pageId);
      this.notify(pageId);
    }
  }

  private notify(pageId: string) {
    this.listeners.notify(pageId);
  }
}

/** Which page is current, for a view's thumbnails. */
export class CurrentPageMark {
  private readonly listeners = new PageListeners();

  constructor(private current: string | null) {}

  is(pageId: string): boolean {
    return this.current === pageId;
  }

  /** Makes `pageId` current, waking the listeners of the page that was and of the page that is. */
  set(pageId: string | null): void {
    const before = this.current;
    if (pageId === before) return;
    this.current = pageId;
    if (before !== null) this.listeners.notify(before);
    if (pageId !== null) this.listeners.notify(pageId);
  }

  subscribe(pageId: string, listener: () => void): () => void {
    return this.listeners.subscribe(pageId, listener);
  }
}
