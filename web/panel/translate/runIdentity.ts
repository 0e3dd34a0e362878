// Which run of the work panel is the current one. Every translate run (each page of a batch is
// one), every partial re-translation and every search takes a run from the seat when it starts;
// a cancel retires the current run, and starting a new run overtakes the one before. A run that is
// no longer current writes nothing more: each road asks `run.current` before every write.

export type RunKind = "translate" | "partial" | "search";

export interface Run {
  readonly id: number;
  readonly kind: RunKind;
  /** True from the start of the run until it ends, is cancelled or is overtaken. */
  readonly current: boolean;
}

export class RunSeat {
  private holder: Run | null = null;
  private lastId = 0;

  /** Makes a new run the current one; the run before it, if any, is retired. */
  begin(kind: RunKind): Run {
    const seat = this;
    const run: Run = {
      id: ++this.lastId,
      kind,
      get current() {
        return seat.holder === run;
      },
    };
    this.holder = run;
    return run;
  }

  /** Retires the current run (the cancel); gives the run that was retired, if any. */
  retire(): Run | null {
    const run = this.holder;
    this.holder = null;
    return run;
  }

  /** Ends `run`: it stops being current when it still is. Gives whether it was. */
  end(run: Run): boolean {
    if (this.holder !== run) return false;
    this.holder = null;
    return true;
  }

  /** The running mark: some run is current. */
  get running(): boolean {
    return this.holder !== null;
  }

  get currentRun(): Run | null {
    return this.holder;
  }
}
