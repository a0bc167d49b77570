// A local stand-in for the Daum Maps script interface: what the map page uses, keeping the state
// so tests can read it. The address it was loaded from carries the key.
(function () {
    var maps = {};
    maps.LatLng = function (lat, lng) { this.y = lat; this.x = lng; };
    maps.LatLng.prototype.getLat = function () { return this.y; };
    maps.LatLng.prototype.getLng = function () { return this.x; };
    maps.MapTypeId = { ROADMAP: 1, SKYVIEW: 2, HYBRID: 3 };
    maps.ControlPosition = { TOPLEFT: 'topleft', TOPRIGHT: 'topright' };
    maps.ZoomControl = function () { this.kind = 'zoom'; };

    var listeners = [];
    maps.event = {
        addListener: function (target, name, fn) { listeners.push({ t: target, n: name, f: fn }); },
        trigger: function (target, name) {
            for (var i = 0; i < listeners.length; ++i) {
                if (listeners[i].t === target && listeners[i].n === name) listeners[i].f();
            }
        }
    };

    maps.Map = function (div, o) {
        this.div = div;
        this.center = o.center;
        this.level = o.level;
        this.mapTypeId = o.mapTypeId;
        this.controls = [];
        div.style.background = '#e8e0d0';
    };
    maps.Map.prototype.getLevel = function () { return this.level; };
    maps.Map.prototype.setLevel = function (l) {
        if (l === this.level) return;
        this.level = l;
        maps.event.trigger(this, 'zoom_changed');
    };
    maps.Map.prototype.getCenter = function () { return this.center; };
    maps.Map.prototype.setCenter = function (c) { this.center = c; };
    maps.Map.prototype.panTo = function (c) { this.center = c; };
    maps.Map.prototype.setMapTypeId = function (t) { this.mapTypeId = t; };
    maps.Map.prototype.addControl = function (c, where) { this.controls.push([c.kind, where]); };

    maps.Marker = function (o) { this.position = o.position; this.visible = true; };
    maps.Marker.prototype.setMap = function (m) { this.map = m; };
    maps.Marker.prototype.setPosition = function (p) { this.position = p; };
    maps.Marker.prototype.getPosition = function () { return this.position; };
    maps.Marker.prototype.setVisible = function (v) { this.visible = v; };

    var scripts = document.getElementsByTagName('script');
    window.fakeDaumAddress = scripts[scripts.length - 1].src;
    window.daum = { maps: maps };
})();
