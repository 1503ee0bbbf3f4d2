// The web page of norvane serve: reads /api/status every two seconds and
// shows each connection's figures, limits, forecast, charts and sessions.
// Every text from the server goes in as text (textContent), never as markup.
"use strict";

const kPollMs = 2000;          // the status, at about the meter's pace
const kSessionsMs = 30000;     // the session list
const kChartMs = 15000;        // a chart at most this often while traffic flows
const kFewSessions = 10;       // the sessions listed until all are asked for
const shown = new Map();       // connection name -> its view

function trafficText(kb) {
  if (kb < 1024) return kb + " kB";
  if (kb < 1024 * 1024) return (kb / 1024).toFixed(2) + " MB";
  return (kb / 1024 / 1024).toFixed(2) + " GB";
}

function bytesText(bytes) {
  return trafficText(Math.floor(bytes / 1024));
}

function moneyText(cost, currency) {
  return currency ? cost + " " + currency : cost;
}

function centsText(cents, currency) {
  return moneyText((cents / 100).toFixed(2), currency);
}

function durationText(seconds) {
  const h = Math.floor(seconds / 3600), m = Math.floor(seconds % 3600 / 60), s = seconds % 60;
  return h + ":" + String(m).padStart(2, "0") + ":" + String(s).padStart(2, "0");
}

function periodLabel(period) {
  return {day: "Day", month: "Month", total: "Total"}[period];
}

function element(tag, text, className) {
  const e = document.createElement(tag);
  if (text !== undefined) e.textContent = text;
  if (className) e.className = className;
  return e;
}

function makeView(name) {
  const node = document.getElementById("connection-template").content.firstElementChild.cloneNode(true);
  node.dataset.connection = name;
  const view = {node, name, chart: "days", chartVersion: 0, chartAt: 0, traffic: -1, running: null, sessionsAt: 0,
                allSessions: false, sessions: null};
  node.querySelector(".name").textContent = name;
  for (const button of node.querySelectorAll(".tabs button")) {
    button.addEventListener("click", () => {
      view.chart = button.dataset.chart;
      for (const b of node.querySelectorAll(".tabs button")) b.classList.toggle("chosen", b === button);
      showChart(view);
    });
  }
  node.querySelector(".more-sessions").addEventListener("click", () => {
    view.allSessions = !view.allSessions;
    if (view.sessions) showSessions(view, view.sessions);
  });
  document.getElementById("connections").appendChild(node);
  showChart(view);
  return view;
}

function showChart(view) {
  view.chartAt = Date.now();
  view.chartVersion += 1;
  view.node.querySelector(".chart").src = "/chart.svg?connection=" + encodeURIComponent(view.name) +
      "&period=" + view.chart + "&v=" + view.chartVersion;
}

function showTile(tile, figures, currency) {
  if (!figures) {
    tile.classList.add("idle");
    tile.querySelector(".traffic").textContent = "–";
    tile.querySelector(".split").textContent = "no session";
    tile.querySelector(".more").textContent = "";
    for (const key of ["inKb", "outKb", "cents"]) delete tile.dataset[key];
    return;
  }
  tile.classList.remove("idle");
  tile.dataset.inKb = figures.in_kb;
  tile.dataset.outKb = figures.out_kb;
  tile.dataset.cents = figures.cents;
  tile.querySelector(".traffic").textContent = trafficText(figures.in_kb + figures.out_kb);
  tile.querySelector(".split").replaceChildren(element("span", "↓ " + trafficText(figures.in_kb)),
                                               element("span", "↑ " + trafficText(figures.out_kb)));
  tile.querySelector(".more").textContent = durationText(figures.seconds) + " · " +
      moneyText(figures.cost !== undefined ? figures.cost : (figures.cents / 100).toFixed(2), currency);
}

function limitAmount(limit, amount, currency) {
  return limit.unit === "cents" ? centsText(amount, currency) : bytesText(amount);
}

function showLimits(view, doc) {
  const box = view.node.querySelector(".limits");
  box.replaceChildren();
  const warnings = [];
  for (const period of ["day", "month", "total"]) {
    const limit = doc.limits && doc.limits[period];
    if (!limit) continue;
    const percent = Math.round(limit.fraction * 1000) / 10;
    const row = element("div", undefined, "limit");
    row.dataset.period = period;
    row.dataset.fraction = limit.fraction;
    const label = element("div", undefined, "label");
    label.append(element("span", periodLabel(period) + " limit"),
                 element("span", limitAmount(limit, limit.used, doc.currency) + " of " +
                                 limitAmount(limit, limit.limit, doc.currency) + " (" + percent + " %)"));
    const bar = element("div", undefined, "bar");
    const fill = element("span");
    fill.style.width = Math.min(100, limit.fraction * 100) + "%";
    bar.append(fill);
    const near = doc.warnat > 0 && limit.fraction * 100 >= doc.warnat;
    if (limit.reached) {
      bar.classList.add("full");
      warnings.push(periodLabel(period) + " limit reached");
    } else if (near) {
      bar.classList.add("near");
      warnings.push(percent + " % of the " + period + " limit used");
    }
    row.append(label, bar);
    box.append(row);
  }
  return warnings;
}

function showForecast(view, f, currency) {
  const box = view.node.querySelector(".forecast");
  box.hidden = !f;
  if (!f) return;
  box.querySelector(".billing").textContent = "Billing month " + f.period.first + " to " + f.period.last +
      ", day " + f.period.day + " of " + f.period.days + ": so far " + trafficText(f.so_far.kilobytes) + ", " +
      centsText(f.so_far.cents, currency);
  box.querySelector(".estimate").textContent = "At its end: about " + trafficText(f.estimate.kilobytes) + ", " +
      centsText(f.estimate.cents, currency);
  const list = box.querySelector(".allowances");
  list.replaceChildren();
  for (const period of ["day", "month", "total"]) {
    const l = f.limit && f.limit[period];
    if (!l || !l.set) continue;
    const amount = (v) => l.money ? centsText(v, currency) : bytesText(v);
    list.append(element("li", l.exceeded ? periodLabel(period) + " limit: exceeded"
        : periodLabel(period) + " limit: " + amount(l.left) + " left, " + amount(l.per_day) + " a day"));
  }
}

function showConnection(view, doc) {
  const node = view.node;
  const warning = node.querySelector(".warning");
  if (doc.error) {
    warning.hidden = false;
    warning.className = "warning";
    warning.textContent = "Cannot read this connection: " + doc.error;
    return;
  }
  node.querySelector(".interface").textContent = doc.interface ? doc.interface : "no interface set";
  const state = node.querySelector(".state");
  state.textContent = doc.running ? "session running" : "no session";
  state.classList.toggle("on", !!doc.running);
  showTile(node.querySelector('.tile[data-period="session"]'), doc.session, doc.currency);
  for (const period of ["day", "month", "total"])
    showTile(node.querySelector('.tile[data-period="' + period + '"]'), doc[period], doc.currency);
  const warnings = showLimits(view, doc);
  if (doc.save_error) warnings.unshift("The meter cannot save its counters: " + doc.save_error);
  warning.hidden = warnings.length === 0;
  warning.className = doc.save_error || warnings.some((w) => w.endsWith("reached")) ? "warning" : "warning soft";
  warning.textContent = warnings.join(" · ");
  showForecast(view, doc.forecast, doc.currency);
  const traffic = doc.day.in_kb + doc.day.out_kb;
  if (traffic !== view.traffic && view.traffic >= 0 && Date.now() - view.chartAt >= kChartMs) showChart(view);
  if (view.traffic < 0 || Date.now() - view.chartAt >= kChartMs) view.traffic = traffic;
  if (view.running !== doc.running || Date.now() - view.sessionsAt >= kSessionsMs) loadSessions(view);
  view.running = doc.running;
}

async function loadSessions(view) {
  view.sessionsAt = Date.now();
  try {
    const answer = await fetch("/api/sessions?connection=" + encodeURIComponent(view.name));
    if (!answer.ok) return;
    showSessions(view, await answer.json());
  } catch (e) {
    // The next status round tries again.
  }
}

// The newest sessions first: a few, or every one the server sent.
function showSessions(view, doc) {
  view.sessions = doc;
  const body = view.node.querySelector(".sessions tbody");
  const none = view.node.querySelector(".sessions .none");
  const more = view.node.querySelector(".more-sessions");
  body.replaceChildren();
  const sessions = doc.sessions.slice().reverse();
  none.hidden = sessions.length > 0;
  none.textContent = doc.error ? doc.error : "No session logged yet.";
  more.hidden = sessions.length <= kFewSessions;
  more.textContent = view.allSessions ? "Show fewer" : "Show all " + sessions.length;
  for (const s of view.allSessions ? sessions : sessions.slice(0, kFewSessions)) {
    const row = element("tr");
    const name = element("td", s.name, "name");
    name.title = s.name;
    row.append(element("td", s.start.slice(5)), name, element("td", trafficText(s.in_kb + s.out_kb), "number"),
               element("td", durationText(s.seconds), "number"), element("td", moneyText(s.cost, s.currency), "number"));
    body.append(row);
  }
}

async function poll() {
  const problem = document.getElementById("problem");
  try {
    const answer = await fetch("/api/status");
    if (!answer.ok) throw new Error("the server answered " + answer.status);
    const all = await answer.json();
    for (const doc of all) {
      if (!shown.has(doc.connection)) shown.set(doc.connection, makeView(doc.connection));
      showConnection(shown.get(doc.connection), doc);
    }
    problem.hidden = all.length > 0;
    problem.textContent = "No connection is metered yet.";
    document.getElementById("updated").textContent = "updated " + new Date().toLocaleTimeString();
  } catch (e) {
    problem.hidden = false;
    problem.textContent = "No answer from the server (" + e.message + "); trying again.";
  }
  setTimeout(poll, kPollMs);
}

document.addEventListener("DOMContentLoaded", poll);
