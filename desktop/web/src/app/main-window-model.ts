import { createStore } from "zustand/vanilla";
import type { ApiClient } from "@tarvik/api/client";
import type { ClassRecord } from "@tarvik/api/records";
import { IdentityModel, type Phase } from "../auth/identity";
import { HomeModel } from "../home/home-model";
import type { HomePage } from "../home/sidebar";
import { handedOverCards } from "../lecture/cards";
import { LectureModel } from "../lecture/lecture-model";
import { createStage, type Stage } from "../lecture/stage";
import type { Platform } from "../platform/bridge";
import { logFailure } from "../platform/page-log";
import type { ReviewView } from "../review/review-model";
import type { Clock } from "../shared/logic/clock";
import type { Layout, ReviewRequest, Screen, SettingsTab } from "../shared/logic/navigation";
import type { ServiceStatus } from "../shared/logic/service-status";
import { SlidesPicker } from "../slides/slides-picker";
import { UpdatesModel } from "../updates/updates-model";
import type { ScreenPlace } from "../usage/usage-log";
import { UsageLog } from "../usage/usage-log";
import { connectUsageLog, usagePoster } from "../usage/usage-sources";
import type { UsageTaps } from "../usage/usage-taps";

// The class an automatic test recording runs in.
export const DEVELOPMENT_CLASS: ClassRecord = {
  id: "phase-0-class",
  name: "Development class",
  venue: "room",
  schedule: null,
  color: "blue",
  symbol: "math",
  mode: "lecture",
  tone: "natural",
};

// A sign-out waits this long at most for the usage log to reach the service.
export const SIGN_OUT_FLUSH_MS = 3000;

export interface MainWindowState {
  // The screen asked for, by whose account: once another account signs in, home shows instead.
  shown: { screen: Screen; accountKey: number };
  // The home shell's own page, kept while the screen stays, so a shell made again (after signing in again) opens
  // where the student was.
  shellPage: { screen: Screen; accountKey: number; page: HomePage } | null;
  review: ReviewRequest | null;
  reviewView: ReviewView | null;
  settingsTab: SettingsTab | null;
  layout: Layout;
}

// The models that belong to one account; they are made afresh whenever the account changes.
export interface AccountModels {
  key: number;
  home: HomeModel;
  classSlides: SlidesPicker;
}

export interface MainWindowInputs {
  platform: Platform;
  api: ApiClient;
  sessionUrl: string;
  clock: Clock;
  service: ServiceStatus;
  // Where the window's "online" event comes from.
  host: Pick<Window, "addEventListener" | "removeEventListener">;
  // A test build records one lecture of this many seconds; null or 0: none.
  autoRecordSeconds: number | null;
}

export const shownScreen = (state: MainWindowState, accountKey: number): Screen => (state.shown.accountKey === accountKey ? state.shown.screen : "home");

// The page the home shell opens on: the screen asked for, or the shell's own page while that screen stays.
export function homePage(state: MainWindowState, accountKey: number): HomePage {
  const screen = shownScreen(state, accountKey);
  const page = screen === "review" ? "home" : screen;
  const kept = state.shellPage;
  return kept && kept.screen === page && kept.accountKey === accountKey ? kept.page : page;
}

export interface PlaceInputs {
  phase: Phase;
  settingsTab: SettingsTab | null;
  live: boolean;
  layout: Layout;
  screen: Screen;
  review: ReviewRequest | null;
  reviewView: ReviewView | null;
}

// Where the window is, as the usage log counts screen time.
export function usagePlace({ phase, settingsTab, live, layout, screen, review, reviewView }: PlaceInputs): ScreenPlace | null {
  const place = (name: string, tab: string | null = null, shownLayout: string | null = null) => ({ screen: name, tab, layout: shownLayout });
  if (phase === "loading") return null;
  if (phase === "terms") return place("signin");
  if (phase !== "ready") return place(phase);
  if (settingsTab !== null) return place("settings", settingsTab);
  if (live) return place("live", null, layout);
  if (screen === "review" && review) return place("review", reviewView);
  return place(screen === "review" ? "home" : screen);
}

// The main window's state apart from drawing it: who the student is, which screen shows, the account's models,
// lectures and the window's layout, and what the usage log hears of them.
export class MainWindowModel {
  readonly store = createStore<MainWindowState>(() => ({
    shown: { screen: "home", accountKey: 0 },
    shellPage: null,
    review: null,
    reviewView: null,
    settingsTab: null,
    layout: "full",
  }));
  readonly identity: IdentityModel;
  readonly lecture: LectureModel;
  readonly stage: Stage;
  readonly usageLog: UsageLog;
  readonly updates: UpdatesModel;
  readonly usage: UsageTaps;
  private account: AccountModels;
  private watchingHome: (() => void) | null = null;
  private started = false;
  // A sign-in the service refused while a lecture records waits for the lecture to end.
  private signInLost = false;
  private autoRecorded = false;

  constructor(private readonly inputs: MainWindowInputs) {
    const { platform, api, sessionUrl, clock } = inputs;
    this.identity = new IdentityModel(platform.auth, api, undefined, clock);
    this.lecture = new LectureModel(platform.capture, clock);
    this.stage = createStage(platform, api, sessionUrl, this.lecture, { clock, host: inputs.host });
    this.usageLog = new UsageLog(clock);
    this.updates = new UpdatesModel({ source: platform.updates, beforeRestart: () => this.beforeRestart() });
    const log = this.usageLog;
    this.usage = {
      tap: (action) => log.tap(action),
      changed: (setting, value) => log.changed(setting, String(value)),
      lectureUnavailable: (reason, status) => log.lectureUnavailable(reason, status),
      forget: () => log.forget(),
    };
    this.account = this.accountModels(this.identity.state.accountKey);
  }

  get state(): MainWindowState {
    return this.store.getState();
  }

  get live(): boolean {
    return this.stage.store.getState().live;
  }

  // The models of the account with this key, made when the account changed.
  accountFor(key: number): AccountModels {
    if (this.account.key !== key) {
      this.account = this.accountModels(key);
      if (this.started) this.watchHome();
    }
    return this.account;
  }

  // Wires the window to its sources; the returned function undoes it and ends the lecture and stage models.
  start(): () => void {
    const { platform, api, service, host, clock } = this.inputs;
    const { identity, stage, usageLog } = this;
    this.started = true;
    this.watchHome();
    void identity.refresh();
    const stops = [
      identity.retryWhenBack(host, () => !service.reachable),
      identity.store.subscribe((state, previous) => {
        if (state.phase === "ready" && previous.phase !== "ready") void this.accountFor(state.accountKey).home.load();
      }),
      service.onSignInLost(() => {
        if (this.live) this.signInLost = true;
        else void identity.signInExpired();
      }),
      stage.store.subscribe((state, previous) => {
        if (previous.live && !state.live) this.lectureEnded();
      }),
      stage.onReview((ended) => {
        const cards = handedOverCards(this.lecture.store.getState().cards);
        this.store.setState({ review: { lectureId: ended.lectureId, title: ended.title, classId: ended.classId, cards, ended: true } });
        this.goTo("review");
      }),
      this.followUsagePlace(),
      connectUsageLog(usageLog, platform, (callback) => stage.onEnded(callback)),
    ];
    usageLog.postWith(usagePoster(api, platform.os, () => this.updates.store.getState().version));
    this.recordForTest(clock);
    return () => {
      this.started = false;
      this.watchingHome?.();
      this.watchingHome = null;
      stops.forEach((stop) => stop());
      this.lecture.dispose();
      stage.dispose();
    };
  }

  goTo = (next: Screen) => {
    const { review } = this.state;
    const { home } = this.accountFor(this.identity.state.accountKey);
    if (next === "class" && review?.classId) home.select(review.classId);
    this.store.setState({ shown: { screen: next, accountKey: this.identity.state.accountKey }, shellPage: null });
    if (next === "home" || next === "classes" || next === "class") {
      void this.identity.refresh();
      void home.load();
    }
  };

  openLecture = (request: Omit<ReviewRequest, "cards" | "ended">) => {
    this.usage.tap(request.shortcut === "recap" ? "lecture_recap" : request.shortcut === "quiz" ? "lecture_quiz" : "lecture_open");
    this.store.setState({ review: { ...request, cards: [], ended: false } });
    this.goTo("review");
  };

  // The home shell moved to its own page while the screen asked for stays.
  keepShellPage = (page: HomePage) => {
    const accountKey = this.identity.state.accountKey;
    const screen = shownScreen(this.state, accountKey);
    this.store.setState({ shellPage: { screen: screen === "review" ? "home" : screen, accountKey, page } });
  };

  showReviewView = (reviewView: ReviewView | null) => this.store.setState({ reviewView });

  openSettings = (tab: SettingsTab = "general") => {
    this.usage.tap("settings_open");
    this.store.setState({ settingsTab: tab });
  };

  showSettingsTab = (tab: SettingsTab) => this.store.setState({ settingsTab: tab });

  closeSettings = () => this.store.setState({ settingsTab: null });

  // The sign-out is reported before the account's token goes; a service that does not answer delays it briefly.
  signOut = () => {
    this.usage.tap("sign_out");
    const bounded = new Promise<void>((resolve) => this.inputs.clock.schedule(SIGN_OUT_FLUSH_MS, resolve));
    void Promise.race([this.usageLog.flush(), bounded]).finally(() => void this.identity.signOut());
  };

  // Starts a lecture of the class with the slides picked for it, unless an update is being installed.
  startRecording = (cls: ClassRecord) => {
    if (this.updates.store.getState().installing) return;
    this.usage.tap("record_start");
    void this.stage.start(cls, this.accountFor(this.identity.state.accountKey).classSlides.startPick(cls.id));
  };

  // The live page's layout; the window keeps the full one when it cannot take another.
  layOut = (next: Layout) => {
    this.store.setState({ layout: next });
    this.inputs.platform.mainWindow.layout(next).catch(() => this.store.setState({ layout: "full" }));
  };

  private async beforeRestart() {
    this.usage.tap("update_restart");
    await this.usageLog.flush().catch(logFailure("send the usage log before the restart"));
  }

  private accountModels(key: number): AccountModels {
    const { api, clock } = this.inputs;
    return { key, home: new HomeModel(api, clock), classSlides: new SlidesPicker(api) };
  }

  // A start that failed for want of the service is old news once the account's classes load again.
  private watchHome() {
    this.watchingHome?.();
    this.watchingHome = this.account.home.store.subscribe((state, previous) => {
      if (state.status === "ready" && state.classes !== previous.classes) this.stage.forgetStartFailure();
    });
  }

  // A lecture's end returns the window to the full layout, and lets a refused sign-in ask the student again.
  private lectureEnded() {
    if (this.state.layout !== "full") {
      this.store.setState({ layout: "full" });
      this.inputs.platform.mainWindow.layout("full").catch(logFailure("lay out the main window"));
    }
    if (this.signInLost) {
      this.signInLost = false;
      void this.identity.signInExpired();
    }
  }

  // Taps name the screen they came from, and screen time counts the place shown, each told again whenever one of
  // what it is made of changes.
  private followUsagePlace(): () => void {
    let taps: unknown[] = [];
    let place: unknown[] = [];
    const changed = (before: unknown[], now: unknown[]) => before.length !== now.length || now.some((value, index) => value !== before[index]);
    const follow = () => {
      const who = this.identity.state;
      const { settingsTab, layout, review, reviewView } = this.state;
      const live = this.live;
      const screen = shownScreen(this.state, who.accountKey);
      const tapsNow = [live, screen];
      if (changed(taps, tapsNow)) this.usageLog.from(live ? "live" : screen);
      taps = tapsNow;
      const placeNow = [who.phase, settingsTab, live, layout, screen, review, reviewView];
      if (changed(place, placeNow)) this.usageLog.show(usagePlace({ phase: who.phase, settingsTab, live, layout, screen, review, reviewView }));
      place = placeNow;
    };
    follow();
    const stops = [this.identity.store.subscribe(follow), this.stage.store.subscribe(follow), this.store.subscribe(follow)];
    return () => stops.forEach((stop) => stop());
  }

  // A test build may ask for one automatic recording per page life.
  private recordForTest(clock: Clock) {
    const seconds = this.inputs.autoRecordSeconds;
    if (this.autoRecorded || seconds === null || seconds <= 0) return;
    this.autoRecorded = true;
    void this.stage.start(DEVELOPMENT_CLASS).then(() => clock.schedule(seconds * 1000, () => void this.stage.stop()));
  }
}
